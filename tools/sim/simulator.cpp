// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/simulator.h"

namespace dovavu::sim {

// Ties the play driver to this windowless host and plays a script through it. The observer is
// attached before run() begins the game, so that it hears the very first event.
Simulator::Simulator(const SimOptions& options, PictureLoader& pictures, FlowObserver& observer)
    : startLevel_(options.startLevel),
      driver_(*this, pictures, random_, {options.frameTop, options.frameHeight}, nullptr, {}) {
    driver_.flow().observe(&observer);
}

void Simulator::run(ScriptInput& input) {
    driver_.begin(startLevel_);
    ScriptPlayback script(input);
    driver_.startScript(script);
    driver_.playScript(PlayDriver::kForever);
}

}  // namespace dovavu::sim
