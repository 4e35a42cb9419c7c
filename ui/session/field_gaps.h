// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "decoding/number_format.h"
#include "decoding/record_store.h"
#include "decoding/sys_line_decoder.h"

namespace ormis {

// A field the decoder found damaged (it did not convert, it is missing, a hex field is not
// clean, or the frame's fields stand out of place) is no reading of this line, so the boxes
// mark it, the chart leaves a gap and nothing judges it against limits, all for the reason
// told here. Which fields those are is the decoder's FieldConversion::damaged(), nothing else.

// What decoding the record's line gave. Decoding the line again answers what the load knew,
// without a mask per slot to carry along.
FieldConversion ConversionOf(const TelemetryRecord& record, NumberFormat format);

// Why the record's value of `channel` is not its line's, or nothing when it is.
QString GapReason(const TelemetryRecord& record, FieldConversion conversion, int channel);

// The record report's text for the clipboard, with LF line ends: a damaged channel's line
// says "damaged" and why instead of a value. The report file keeps the design's values.
QString RecordCopyText(const TelemetryRecord& record, NumberFormat format);

}  // namespace ormis
