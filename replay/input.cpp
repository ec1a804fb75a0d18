// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/input.h"

namespace dovavu {

// Maps one event to one call on the flow; the player's live input and a played script both pass
// through here, so an event acts alike in either.
void playEvent(GameFlow& flow, const ScriptEvent& event, std::int64_t now, FrameGeometry& frame) {
    switch (event.kind) {
        case ScriptEvent::Kind::Down:
            flow.keyDown(event.value);
            break;
        case ScriptEvent::Kind::Up:
            flow.keyUp(event.value);
            break;
        case ScriptEvent::Kind::Press:
            flow.keyPress(event.value);
            break;
        case ScriptEvent::Kind::ClickNext:
            flow.clickNext();
            break;
        case ScriptEvent::Kind::ClickKill:
            flow.clickKill();
            break;
        case ScriptEvent::Kind::ClickControls:
            flow.clickControls();
            break;
        case ScriptEvent::Kind::Frame:
            frame = {event.frameTop, event.frameHeight};
            break;
        // Timers that playScript held back for this line run here, ahead of the events that follow
        // it in the same millisecond.
        case ScriptEvent::Kind::Late:
            flow.advanceTo(now);
            break;
        // playScript acts on a quit line before it would get here.
        case ScriptEvent::Kind::Quit:
            break;
    }
}

}  // namespace dovavu
