// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The designed content of the six levels: where every object starts, and the few constants in
// which the levels' handlers differ. One engine reads these tables; no level has code of its own.

#include <array>
#include <cstdint>
#include <string_view>

#include "content/units.h"

namespace dovavu {

inline constexpr int kLevelCount = 6;
inline constexpr int kEnemyCount = 4;

// The outer height of a level window maximised on a 1024 x 768 screen, frame included: what the
// simulator and the tests take for the fall check when no real window is at hand.
inline constexpr double kDefaultOuterHeightTwips = 11520;

struct Rect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool operator==(const Rect&) const = default;
};

// (x1, y1) is the sword's tip, (x2, y2) its grip.
struct Line {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    bool operator==(const Line&) const = default;
};

// The platforms by design name; the enum's order is the storage order, not the test order.
enum class Platform : std::uint8_t {
    Shape1,
    Shape2,
    Shape3,
    Shape4,
    Shape5,
    Shape6,
    Shape8,
    shape7
};
inline constexpr int kPlatformCount = 8;

// The hero's feet meet the platforms in this order, in every level.
inline constexpr std::array<Platform, kPlatformCount> kPlatformTestOrder = {
    Platform::Shape1, Platform::Shape4, Platform::Shape2, Platform::Shape3,
    Platform::Shape5, Platform::Shape6, Platform::Shape8, Platform::shape7};

// Each enemy walks, is clamped to and lands on its own home platform, the same in every level.
inline constexpr std::array<Platform, kEnemyCount> kHomePlatform = {
    Platform::Shape5, Platform::Shape1, Platform::Shape4, Platform::Shape4};

std::string_view platformName(Platform p);

// Everything a level window draws, bottom to top, the same in every level: Blib(0) lies under
// the platforms while the other three enemies lie over the hero and the sword.
enum class SceneObject : std::uint8_t {
    Blib0,
    Blib1,
    Blib2,
    Blib3,
    Shape1,
    Shape2,
    Shape3,
    Shape4,
    Shape5,
    Shape6,
    Shape8,
    shape7,
    Key,
    Image1,
    Sword
};
inline constexpr std::array<SceneObject, 15> kDrawingOrder = {
    SceneObject::Blib0,  SceneObject::Shape1, SceneObject::Shape2, SceneObject::Shape3,
    SceneObject::Shape4, SceneObject::Shape5, SceneObject::Shape6, SceneObject::shape7,
    SceneObject::Shape8, SceneObject::Key,    SceneObject::Image1, SceneObject::Sword,
    SceneObject::Blib1,  SceneObject::Blib3,  SceneObject::Blib2};

// What landing on shape7 does.
enum class Shape7Rule : std::uint8_t {
    Carry,      // land, then apply the moves: the platform carries the hero along
    SendToTop,  // never land: put the hero back at the top edge of the window, still airborne
};

struct Shape7Move {
    enum class Who : std::uint8_t { Platform, Hero };
    enum class Axis : std::uint8_t { Left, Top };
    Who who;
    Axis axis;
    float amount;
};

// The fall check compares the hero's Top with the window's outer frame.
enum class FallLimit : std::uint8_t { OuterHeight, OuterTopPlusHeight };

struct LevelDesign {
    int number;               // 1 to 6
    std::string_view window;  // design name of the level's window, "Form2" to "Form7"
    Rect clientRect;          // designed client rectangle before the window is maximised

    Rect image1;
    Line sword;
    Rect key;
    std::array<Rect, kEnemyCount> blib;
    std::array<Rect, kPlatformCount> platforms;  // indexed by Platform

    bool blib1Stretched;  // Blib(1) keeps its designed size and stretches its pictures
    bool shape2Bordered;  // Shape2 has a black outline

    Shape7Rule shape7Rule;
    std::array<Shape7Move, 4> shape7Moves;  // the platform's moves first, then the hero's
    int shape7MoveCount;

    float enemyStep;     // how far an enemy walks per step
    int enemyJumpStart;  // start speed of the enemies' shared jump
    int landingProbe;    // the enemy whose fall past its home platform's top ends a jump

    FallLimit fallLimit;
    std::string_view victoryText;
    int nextLevel;  // the level a victory opens; 0 after the last level: the game is won

    const Rect& platform(Platform p) const { return platforms[static_cast<int>(p)]; }
};

// Level n, 1 to 6.
const LevelDesign& levelDesign(int n);

}  // namespace dovavu
