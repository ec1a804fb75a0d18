// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file that cannot be read ends the game: no rule catches the error, and the error
// names the file.

#include <functional>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

struct FailingRead {
    const char* what;
    const char* file;
    std::function<void(Rules&)> read;  // the step that reads the file
};

std::string name(const FailingRead& c) {
    return c.what;
}
void PrintTo(const FailingRead& c, std::ostream* os) {
    *os << name(c);
}

class AFailingPicture : public ::testing::TestWithParam<FailingRead> {};

TEST_P(AFailingPicture, IsNotCaught) {
    const FailingRead& c = GetParam();
    Rules f(1);
    f.pictures.failing.insert(c.file);
    try {
        c.read(f);
        ADD_FAILURE() << c.what << " went on without \"" << c.file << "\"";
    } catch (const PictureError& e) {
        EXPECT_EQ(e.file(), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRead, AFailingPicture,
    ::testing::Values(FailingRead{"opening", "blib.bmp",
                                  [](Rules& f) {
                                      const Level level(f.design, f.state, f.pictures, f.random,
                                                        f.view, 0);
                                  }},
                      // Just opened, the hero is falling.
                      FailingRead{
                          "hero_animation", "keltofall.bmp",
                          [](Rules& f) { animateHero(f.scene.image1, f.state, f.pictures); }},
                      FailingRead{"sword_kill", "blibdead.bmp",
                                  [](Rules& f) {
                                      swordStep(f.scene, f.state, f.pictures);
                                      const Line tip = f.scene.sword;
                                      f.blib(0) = {tip.x1 - 100, tip.y1 - 100, 990, 615};
                                      swordStep(f.scene, f.state, f.pictures);
                                  }}),
    ByName());

}  // namespace
}  // namespace dovavu::test
