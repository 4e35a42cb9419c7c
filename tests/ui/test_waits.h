// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ormis::testing {

// How long a test waits for a worker, a timer or the window system before it fails. A wait
// ends as soon as its condition holds, so a passing run costs nothing for this bound; it is
// wide because a sanitized build on a machine whose cores are busy runs many times slower.
inline constexpr int kConditionWaitMs = 60000;

}  // namespace ormis::testing
