// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/simulator.h"

namespace dovavu::sim {

Simulator::Simulator(const SimOptions& options, PictureLoader& pictures, TraceWriter& trace)
    : options_(options),
      trace_(trace),
      flow_(*this, pictures, random_),
      driver_(flow_, {options.frameTop, options.frameHeight}, nullptr, {}) {
    if (options_.detail == TraceDetail::Full) {
        flow_.setFrameObserver([this](int n, const Level& level) {
            trace_.frame(driver_.now(), n, level.frameTicks(), level);
        });
    }
}

void Simulator::run(ScriptInput& input) {
    trace_.start(options_.frameTop, options_.frameHeight);
    if (options_.startLevel != 0) {
        driver_.enter([this] { flow_.startAtLevel(options_.startLevel); });
    } else {
        trace_.title(0);
    }
    ScriptPlayback script(input);
    driver_.startScript(script);
    driver_.playScript(PlayDriver::kForever);
}

bool Simulator::showMessage(std::string_view text) {
    trace_.message(driver_.now(), text);
    return !driver_.messageEndsPlay();
}

void Simulator::titleChanged(const TitleState& title) {
    if (title.visible && !titleShown_) {
        trace_.title(driver_.now());
    }
    titleShown_ = title.visible;
}

void Simulator::levelOpened(int n, const Level&) {
    trace_.open(driver_.now(), n);
}

void Simulator::levelClosed(int n) {
    trace_.close(driver_.now(), n);
}

FrameGeometry Simulator::levelFrame(int) const {
    return driver_.frame();
}

void Simulator::endProgram() {
    trace_.end(driver_.now());
}

}  // namespace dovavu::sim
