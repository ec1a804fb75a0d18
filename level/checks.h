// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The end of every frame tick: contact with a live enemy, the fall out of the window, the key.

#include "content/level_design.h"
#include "level/level_state.h"
#include "level/scene.h"

namespace dovavu {

// What the frame tick found.
enum class Outcome { None, Defeat, Victory };

// What the level asks of its own window for the fall and contact checks.
class LevelWindowView {
  public:
    virtual ~LevelWindowView() = default;
    virtual bool shown() const = 0;
    virtual double outerTop() const = 0;     // twips, the frame's top edge on the screen
    virtual double outerHeight() const = 0;  // twips, title bar and frame included
};

// An enemy touches the hero only with its top edge inside the hero's height and its span
// overlapping the hero narrowed by this much at either side.
inline constexpr double kContactInset = 250;

// "p": the key jumps onto the hero, wherever it is.
void fetchKey(Scene& scene);

// A live enemy touching the hero, or the hero fallen past the design's fall limit, is a defeat
// while the window is shown; otherwise the hero overlapping the key is a victory.
Outcome checkContactFallAndKey(const Scene& scene, const LevelState& state,
                               const LevelDesign& design, const LevelWindowView& window);

}  // namespace dovavu
