// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "replay/script.h"
#include "shell/game_flow.h"

namespace dovavu {

// Plays one script event on the flow at millisecond now, as the game did: a key or a click as
// the player's own reaches it; a frame line sets the frame every level window reports from now
// on; a late line fires every due timer once, here among the millisecond's events. Quit is the
// caller's to act on.
void playEvent(GameFlow& flow, const ScriptEvent& event, std::int64_t now, FrameGeometry& frame);

}  // namespace dovavu
