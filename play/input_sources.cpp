// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/input_sources.h"

#include <algorithm>
#include <cmath>

#include "level/level.h"

namespace dovavu {
namespace {

// Shares one numbering with the sources that dpad() and stickOf() give for a pad; holds are told
// apart by this number alone.
constexpr int kKeyboard = 0;

ScriptEvent key(ScriptEvent::Kind kind, int value) {
    return {.kind = kind, .value = value};
}

}  // namespace

// The side changes only past a threshold: beyond kHold it is taken, below kLetGo it is dropped,
// and anywhere between the last answer stands. So a stick trembling around one threshold does not
// press and release over and over. A jump from far left to far right goes from -1 to 1 in one
// reading, with no 0 between.
int StickAxis::read(double value) {
    const double push = std::abs(value);
    if (push > kHold) {
        side_ = value < 0 ? -1 : 1;
    } else if (push < kLetGo) {
        side_ = 0;
    }
    return side_;
}

InputSources::InputSources(Out out) : out_(std::move(out)) {}

bool InputSources::heldByOther(int source, int code) const {
    return std::any_of(holds_.begin(), holds_.end(), [&](const Hold& hold) {
        return hold.code == code && hold.source != source;
    });
}

// The hold is recorded even when tell is false or another source already has the arrow down, so
// that later releases are judged rightly. The level hears Down only if no other source holds the
// arrow; a repeat from the same source sends Down again but adds no second hold.
void InputSources::press(int source, int code, bool tell) {
    const bool other = heldByOther(source, code);
    const bool mine = std::any_of(holds_.begin(), holds_.end(), [&](const Hold& hold) {
        return hold.code == code && hold.source == source;
    });
    if (!mine) {
        holds_.push_back({source, code});
    }
    if (tell && !other) {
        out_.level(key(ScriptEvent::Kind::Down, code));
    }
}

// A release reaches the level whenever no other source holds the arrow, also one whose press was
// not seen: as a key let go in the level window after it was pressed elsewhere.
void InputSources::release(int source, int code, bool tell) {
    std::erase_if(holds_,
                  [&](const Hold& hold) { return hold.code == code && hold.source == source; });
    // With the left arrow held by both a key and a stick, letting go of the key sends nothing; the
    // Up goes out when the stick lets go too.
    if (tell && !heldByOther(source, code)) {
        out_.level(key(ScriptEvent::Kind::Up, code));
    }
}

void InputSources::keyDown(int code) {
    press(kKeyboard, code, true);
}

void InputSources::keyUp(int code) {
    release(kKeyboard, code, true);
}

// Drops the holds without sending Up. A pad's later release of the same arrow is then no longer
// held back by a key.
void InputSources::keyboardLeft() {
    std::erase_if(holds_, [](const Hold& hold) { return hold.source == kKeyboard; });
}

void InputSources::direction(int source, PadControl which, bool down, PadTarget target) {
    if (which == PadControl::Left || which == PadControl::Right) {
        const int code = which == PadControl::Left ? kKeyLeft : kKeyRight;
        if (down && target == PadTarget::Level) {
            press(source, code, true);
        } else if (!down) {
            // The hold is dropped whatever the target is. One left behind would make this source
            // look as if it still held the arrow, and silence the others' Down and Up.
            release(source, code, target == PadTarget::Level);
        }
    } else if (down && target == PadTarget::Buttons) {
        out_.buttons(which == PadControl::Up ? ButtonAction::FocusPrevious
                                             : ButtonAction::FocusNext);
    }
}

void InputSources::control(int pad, PadControl which, bool down, PadTarget target) {
    switch (which) {
        case PadControl::Left:
        case PadControl::Right:
        case PadControl::Up:
        case PadControl::Down:
            direction(dpad(pad), which, down, target);
            return;
        case PadControl::A:
        case PadControl::B:
        case PadControl::X:
        case PadControl::Back:
        case PadControl::Start:
            break;
    }
    if (!down) {
        return;  // a button counts once, when it goes down
    }
    if (target == PadTarget::Buttons && (which == PadControl::A || which == PadControl::Start)) {
        out_.buttons(ButtonAction::Press);
        return;
    }
    if (target != PadTarget::Level) {
        return;
    }
    // Start gives 0 here, so it sends the level nothing. The others send a single Press and leave
    // no hold to release.
    const int typed = which == PadControl::A      ? kCharJump
                      : which == PadControl::X    ? kCharSwing
                      : which == PadControl::B    ? kCharThrust
                      : which == PadControl::Back ? kCharKey
                                                  : 0;
    if (typed != 0) {
        out_.level(key(ScriptEvent::Kind::Press, typed));
    }
}

void InputSources::stick(int pad, double x, double y, PadTarget target) {
    auto found = std::find_if(sticks_.begin(), sticks_.end(),
                              [pad](const Stick& stick) { return stick.pad == pad; });
    if (found == sticks_.end()) {
        found = sticks_.insert(sticks_.end(), Stick{.pad = pad, .x = {}, .y = {}});
    }
    // Both axes read first: the level's reaction may open a message box, and more input come
    // in while it is open.
    const int wasX = found->x.side();
    const int wasY = found->y.side();
    const int nowX = found->x.read(x);
    const int nowY = found->y.read(y);
    const auto move = [&](int before, int after, PadControl less, PadControl more) {
        if (after == before) {
            return;
        }
        // The old side is let go before the new one is pressed: from -1 to 1, Left goes up first,
        // then Right goes down.
        if (before != 0) {
            direction(stickOf(pad), before < 0 ? less : more, false, target);
        }
        if (after != 0) {
            direction(stickOf(pad), after < 0 ? less : more, true, target);
        }
    };
    move(wasX, nowX, PadControl::Left, PadControl::Right);
    move(wasY, nowY, PadControl::Up, PadControl::Down);
}

void InputSources::unplugged(int pad, PadTarget target) {
    for (const int code : {kKeyLeft, kKeyRight}) {
        for (const int source : {dpad(pad), stickOf(pad)}) {
            // Checked first because release() sends Up even for an arrow its source never held.
            const bool held = std::any_of(holds_.begin(), holds_.end(), [&](const Hold& hold) {
                return hold.code == code && hold.source == source;
            });
            if (held) {
                release(source, code, target == PadTarget::Level);
            }
        }
    }
    std::erase_if(sticks_, [pad](const Stick& stick) { return stick.pad == pad; });
}

}  // namespace dovavu
