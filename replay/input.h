// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "replay/script.h"
#include "shell/game_flow.h"

namespace dovavu {

// Hands a script's key or click to the window flow, as the player's own reaches it, and returns
// true; the events that are no input (frame, late, quit) are left to the caller: false.
bool deliverInput(GameFlow& flow, const ScriptEvent& event);

}  // namespace dovavu
