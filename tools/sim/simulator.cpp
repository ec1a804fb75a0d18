// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/simulator.h"

namespace dovavu::sim {

Simulator::Simulator(const SimOptions& options, PictureLoader& pictures, FlowObserver& observer)
    : startLevel_(options.startLevel),
      driver_(*this, pictures, random_, {options.frameTop, options.frameHeight}, nullptr, {}) {
    driver_.flow().observe(&observer);
}

namespace {

// The look-ahead of a script without late lines: it sees none coming.
struct NoLateLines final : EventSource {
    std::optional<ScriptEvent> next() override { return std::nullopt; }
};

}  // namespace

void Simulator::run(ScriptInput& input) {
    const std::unique_ptr<EventSource> script = input.play();
    NoLateLines none;
    const std::unique_ptr<EventSource> ahead = input.hasLateLines() ? input.play() : nullptr;
    run(*script, ahead ? *ahead : none);
}

void Simulator::run(EventSource& script, EventSource& ahead) {
    driver_.begin(startLevel_);
    driver_.startScript(script, ahead);
    driver_.playScript(PlayDriver::kForever);
}

}  // namespace dovavu::sim
