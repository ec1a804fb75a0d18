// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The player's input from every source at once: the keyboard and any number of game controllers,
// each with a d-pad and a stick. A walking direction is held while any source holds it, so the
// level hears one key down when the first source takes it and one key up when the last lets go;
// a controller's buttons stand for the keys a level takes, or for the keys that move the focus
// and press a button on the title window and in a message box. No toolkit here: the desktop
// reads controllers with SDL, the browser page with its Gamepad API.

#include <cstdint>
#include <functional>
#include <vector>

#include "replay/script.h"

namespace dovavu {

// A controller's controls by their places, as the controller mappings name them: A is the
// bottom face button, B the right one, X the left one.
enum class PadControl { Left, Right, Up, Down, A, B, X, Back, Start };

// Where a controller's input goes: to the level whose window is active, to the buttons of the
// title window or a message box, or nowhere (none of the game's windows is active).
enum class PadTarget { None, Level, Buttons };

// What a control does on the title window or in a message box, as the keyboard would do it.
enum class ButtonAction { FocusPrevious, FocusNext, Press };

// One axis of a stick, -1 to 1: pushed past half way it holds that side, and lets it go only once
// back within 40 %, so that a stick resting near half way does not chatter; the dead zone round
// the middle, where a worn stick comes to rest, holds nothing.
class StickAxis {
  public:
    static constexpr double kHold = 0.5;
    static constexpr double kLetGo = 0.4;
    // The side held after this reading: -1, 0 or 1.
    int read(double value);
    int side() const { return side_; }

  private:
    int side_ = 0;
};

class InputSources {
  public:
    struct Out {
        // A key line for the level: down and up of an arrow, a press of a letter.
        std::function<void(const ScriptEvent&)> level;
        // A focus move or a button press on the title window or in a message box.
        std::function<void(ButtonAction)> buttons;
    };

    explicit InputSources(Out out);

    // The keyboard's arrows on a level window. Every press reaches the level, the keyboard's
    // own auto-repeat too, unless another source holds the arrow already.
    void keyDown(int code);
    void keyUp(int code);
    // The level window lost the keyboard: the keyboard's releases are not seen any more, so
    // whatever it held counts as let go (the level itself still thinks so, as for any key
    // whose release it did not see).
    void keyboardLeft();

    // Controller 'pad' (any number identifying it while it is plugged in) pressed or let go of a
    // control, with 'target' where its input goes now. A control pressed while its input goes
    // nowhere is not seen; a direction let go there is let go without a word to the level.
    void control(int pad, PadControl which, bool down, PadTarget target);
    // The pad's left stick, each axis -1 (left, up) to 1 (right, down).
    void stick(int pad, double x, double y, PadTarget target);
    // The pad was unplugged: what it held is let go; the level hears of it only if it is the
    // target.
    void unplugged(int pad, PadTarget target);

  private:
    struct Hold {
        int source;
        int code;
    };
    static int dpad(int pad) { return 2 * pad + 1; }
    static int stickOf(int pad) { return 2 * pad + 2; }
    bool heldByOther(int source, int code) const;
    void press(int source, int code, bool tell);
    void release(int source, int code, bool tell);
    void direction(int source, PadControl which, bool down, PadTarget target);

    Out out_;
    std::vector<Hold> holds_;  // a handful at most: a list is the simplest set
    struct Stick {
        int pad;
        StickAxis x;
        StickAxis y;
    };
    std::vector<Stick> sticks_;
};

}  // namespace dovavu
