// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "decoding/sys_line_decoder.h"

namespace ormis {

// A field that does not convert, or is missing, sets nothing: its channel keeps what the slot
// held (0, unless this load set the slot before). Such a value is no reading of this line, so
// the boxes mark it and the chart leaves a gap, both for the reason told here.

// Which fields of the record's line did not convert, and how many it has. Decoding the line
// again answers what the load knew, without a mask per slot to carry along.
FieldConversion ConversionOf(const TelemetryRecord& record, NumberFormat format);

// Why the record's value of `channel` is not its line's, or nothing when it is.
QString GapReason(const TelemetryRecord& record, FieldConversion conversion, int channel);

}  // namespace ormis
