// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's pictures by name, written here and nowhere else: the picture files the level windows
// read at run time, by the names the rules ask for, and the pictures built into the game. The
// build reads every quoted .bmp name of this file to copy and install the files, and every
// quoted .png name to compile the picture from content/pictures/ into the game, each with its
// "@2x" companion for high-density screens; the artwork generator writes the files under the
// same names. So only the table quotes a name.

#include <array>
#include <string_view>

namespace dovavu {

// Every enemy from the opening on, and an enemy the sword has killed.
inline constexpr std::string_view kEnemyPicture = "blib.bmp";
inline constexpr std::string_view kDeadEnemyPicture = "blibdead.bmp";

// The hero on the ground, standing or in the four steps of the walk, and in the air.
inline constexpr std::string_view kHeroStandingPicture = "keltostand.bmp";
inline constexpr std::array<std::string_view, 4> kHeroWalkPictures = {
    "keltowalk1.bmp", "keltowalk2.bmp", "keltowalk3.bmp", "keltowalk4.bmp"};
inline constexpr std::string_view kHeroJumpingPicture = "keltojump.bmp";
inline constexpr std::string_view kHeroFallingPicture = "keltofall.bmp";

// Built into the game: the title window's villain and the controls that a widened title window
// shows, and the level windows' design pictures of the hero, an enemy and the key, shown until
// the rules load a file in their place.
inline constexpr std::string_view kVillainDesign = "villain.png";
inline constexpr std::string_view kControlsDesign = "controls.png";
inline constexpr std::string_view kHeroDesign = "hero.png";
inline constexpr std::string_view kEnemyDesign = "blib.png";
inline constexpr std::string_view kKeyDesign = "key.png";

}  // namespace dovavu
