// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game without windows, on a virtual clock: plays a script against the window flow and
// traces what happens. Every rule is the engine's; this only delivers events and time.

#include <cstdint>

#include "content/level_design.h"
#include "level/pictures.h"
#include "level/random_source.h"
#include "play/play_driver.h"
#include "replay/script.h"
#include "replay/script_input.h"
#include "replay/trace.h"
#include "shell/game_flow.h"

namespace dovavu::sim {

// How much the trace tells: everything, or only the windows and messages (for bulk runs that
// only look at how a play ends).
enum class TraceDetail { Full, Events };

struct SimOptions {
    int startLevel = 0;  // 0: start on the title window
    double frameTop = 0;
    double frameHeight = kDefaultOuterHeightTwips;
    TraceDetail detail = TraceDetail::Full;
};

class Simulator final : public WindowHost {
  public:
    Simulator(const SimOptions& options, PictureLoader& pictures, TraceWriter& trace);

    // Plays a checked script to its end, to a quit line, or until the game ends. A picture that
    // cannot be loaded comes out as PictureError, a failed write as TraceError, a script changed
    // since its check as ScriptChanged.
    void run(ScriptInput& input);

    // WindowHost: message boxes close as soon as they are shown; windows exist only as traces.
    std::int64_t nowMs() const override { return driver_.now(); }
    bool showMessage(std::string_view text) override;
    void titleChanged(const TitleState& title) override;
    void widenTitle() override {}
    void levelOpened(int n, const Level& level) override;
    void levelChanged(int, bool, bool) override {}
    void levelClosed(int n) override;
    FrameGeometry levelFrame(int n) const override;
    void endProgram() override;

  private:
    SimOptions options_;
    TraceWriter& trace_;
    StandardRandom random_;
    GameFlow flow_;
    // On a virtual clock; every level window reports the frame the command line gives, then each
    // frame line's.
    PlayDriver driver_;
    bool titleShown_ = true;
};

}  // namespace dovavu::sim
