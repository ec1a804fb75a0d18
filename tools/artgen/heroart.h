// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <vector>

namespace artgen {

// The hero's pictures are all this size; he stands on the bottom edge.
inline constexpr QSize kHeroSize(72, 107);

// The game draws the sword itself, from this point: 20 pixels in from the
// picture's right edge, halfway down. Every pose puts the sword fist here.
inline constexpr QPointF kSwordGrip(52.0, 53.5);

struct HeroPicture {
    QString file;  // the picture file's name, as the game loads it
    QImage picture;
};

// Standing, the four steps of the walk, rising and falling.
std::vector<HeroPicture> drawHero(int scale = 1);

}  // namespace artgen
