// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace dovavu::test {

// A window manager on a loaded machine may take seconds to map and activate a window: the
// desktop tests wait for that as long as this, polling, so a slow machine only takes longer.
inline constexpr int kShownWithinMs = 30000;

}  // namespace dovavu::test
