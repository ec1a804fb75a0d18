// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game without windows, on a virtual clock: plays a script against the window flow, whose
// observer traces what happens. Every rule is the engine's; this only delivers events and time.

#include "content/level_design.h"
#include "level/pictures.h"
#include "level/random_source.h"
#include "play/play_driver.h"
#include "replay/script.h"
#include "replay/script_input.h"
#include "shell/game_flow.h"

namespace dovavu::sim {

struct SimOptions {
    int startLevel = 0;  // 0: start on the title window
    double frameTop = 0;
    double frameHeight = kDefaultOuterHeightTwips;
};

class Simulator final : private WindowHost {
  public:
    // 'observer' hears everything the flow does, from the start line on.
    Simulator(const SimOptions& options, PictureLoader& pictures, FlowObserver& observer);

    // Plays a checked script to its end, to a quit line, or until the game ends. A picture that
    // cannot be loaded comes out as PictureError, a failed write of the observer's as its own
    // error, a script changed since its check as ScriptChanged.
    void run(ScriptInput& input);

  private:
    // Message boxes close as soon as they are shown, but in the one the script ends in; there
    // are no windows.
    bool showMessage(std::string_view) override {
        return driver_.showMessage([] {});
    }
    void titleChanged(const TitleState&) override {}
    void widenTitle() override {}
    void levelOpened(int, const Level&) override {}
    void levelChanged(int, bool, bool) override {}
    void levelClosed(int) override {}
    void endProgram() override {}

    int startLevel_;
    StandardRandom random_;
    // On a virtual clock; every level window has the frame the command line gives, then each
    // frame line's.
    PlayDriver driver_;
};

}  // namespace dovavu::sim
