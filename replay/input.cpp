// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/input.h"

namespace dovavu {

bool deliverInput(GameFlow& flow, const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::Down:
            flow.keyDown(event.value);
            return true;
        case ScriptEvent::Kind::Up:
            flow.keyUp(event.value);
            return true;
        case ScriptEvent::Kind::Press:
            flow.keyPress(event.value);
            return true;
        case ScriptEvent::Kind::ClickNext:
            flow.clickNext();
            return true;
        case ScriptEvent::Kind::ClickKill:
            flow.clickKill();
            return true;
        case ScriptEvent::Kind::ClickControls:
            flow.clickControls();
            return true;
        case ScriptEvent::Kind::Frame:
        case ScriptEvent::Kind::Late:
        case ScriptEvent::Kind::Quit:
            break;
    }
    return false;
}

}  // namespace dovavu
