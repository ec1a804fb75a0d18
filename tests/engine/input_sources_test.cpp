// SPDX-License-Identifier: GPL-3.0-or-later
// The player's input from every source, with no toolkit: which key lines the level gets from
// the keyboard and any number of controllers, and the stick's hysteresis.

#include "play/input_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level.h"

namespace dovavu {
namespace {

struct Heard {
    std::vector<std::string> lines;
    InputSources sources{{
        .level =
            [this](const ScriptEvent& e) {
                const char* verb = e.kind == ScriptEvent::Kind::Down ? "down "
                                   : e.kind == ScriptEvent::Kind::Up ? "up "
                                                                     : "press ";
                lines.push_back(verb + (e.kind == ScriptEvent::Kind::Press
                                            ? std::string(1, static_cast<char>(e.value))
                                            : std::to_string(e.value)));
            },
        .buttons =
            [this](ButtonAction a) {
                lines.push_back(a == ButtonAction::Press       ? "button press"
                                : a == ButtonAction::FocusNext ? "button next"
                                                               : "button previous");
            },
    }};
};

constexpr PadTarget kLevel = PadTarget::Level;

struct StickCase {
    const char* name;
    std::vector<double> pushes;
    std::vector<int> sides;  // after each push
};

TEST(StickAxisTest, HoldsPastHalfWayAndLetsGoWithinFortyPercent) {
    const StickCase cases[] = {
        {"dead zone", {0.1, -0.2, 0.3, 0.0}, {0, 0, 0, 0}},
        {"just short of half way", {0.5, -0.5}, {0, 0}},
        {"past it", {0.51, 0.0, -0.51}, {1, 0, -1}},
        {"resting near half way", {0.6, 0.45, 0.55, 0.41, 0.49}, {1, 1, 1, 1, 1}},
        {"back within 40 %", {0.6, 0.39, 0.45, 0.49}, {1, 0, 0, 0}},
        {"straight across", {1.0, -1.0, 0.45, -0.45}, {1, -1, -1, -1}},
    };
    for (const StickCase& c : cases) {
        StickAxis axis;
        std::vector<int> sides;
        for (const double push : c.pushes) {
            sides.push_back(axis.read(push));
        }
        EXPECT_EQ(sides, c.sides) << c.name;
    }
}

TEST(InputSourcesTest, KeyboardAloneReachesTheLevelKeyForKey) {
    Heard h;
    h.sources.keyDown(kKeyRight);
    h.sources.keyDown(kKeyRight);  // its own auto-repeat
    h.sources.keyUp(kKeyRight);
    h.sources.keyUp(kKeyRight);  // a release the level may not have needed: passed on as ever
    h.sources.keyboardLeft();
    h.sources.keyUp(kKeyLeft);
    EXPECT_EQ(h.lines, (std::vector<std::string>{"down 39", "down 39", "up 39", "up 39", "up 37"}));
}

TEST(InputSourcesTest, ADirectionIsHeldWhileAnySourceHoldsIt) {
    Heard h;
    h.sources.control(1, PadControl::Right, true, kLevel);
    h.sources.stick(1, 0.9, 0, kLevel);
    h.sources.control(2, PadControl::Right, true, kLevel);
    h.sources.keyDown(kKeyRight);
    h.sources.keyUp(kKeyRight);
    h.sources.control(1, PadControl::Right, false, kLevel);
    h.sources.stick(1, 0, 0, kLevel);
    EXPECT_EQ(h.lines, (std::vector<std::string>{"down 39"}));
    h.sources.control(2, PadControl::Right, false, kLevel);
    EXPECT_EQ(h.lines, (std::vector<std::string>{"down 39", "up 39"}));
}

TEST(InputSourcesTest, UnpluggedLetsGoOfWhatItHeld) {
    Heard h;
    h.sources.stick(1, -1, 0, kLevel);
    h.sources.control(2, PadControl::Right, true, kLevel);
    h.sources.control(1, PadControl::Right, true, kLevel);
    h.sources.unplugged(1, kLevel);
    EXPECT_EQ(h.lines, (std::vector<std::string>{"down 37", "down 39", "up 37"}));
    // Its stick starts afresh when a controller comes again under the same number.
    h.sources.stick(1, 0.45, 0, kLevel);
    EXPECT_EQ(h.lines.size(), 3U);
}

TEST(InputSourcesTest, InputGoesOnlyWhereItsTargetTakesIt) {
    Heard h;
    // On the title window or in a box: focus moves and presses, never a key line.
    h.sources.control(1, PadControl::A, true, PadTarget::Buttons);
    h.sources.control(1, PadControl::A, false, PadTarget::Buttons);
    h.sources.control(1, PadControl::Start, true, PadTarget::Buttons);
    h.sources.control(1, PadControl::Down, true, PadTarget::Buttons);
    h.sources.stick(1, 0, -1, PadTarget::Buttons);
    for (const PadControl c : {PadControl::Left, PadControl::X, PadControl::B, PadControl::Back}) {
        h.sources.control(1, c, true, PadTarget::Buttons);
    }
    // Nowhere: nothing is seen, and a direction let go there is let go silently.
    h.sources.control(2, PadControl::Right, true, kLevel);
    h.sources.control(2, PadControl::Right, false, PadTarget::None);
    h.sources.control(2, PadControl::A, true, PadTarget::None);
    h.sources.keyDown(kKeyRight);  // so the keyboard's press is heard again
    EXPECT_EQ(h.lines, (std::vector<std::string>{"button press", "button press", "button next",
                                                 "button previous", "down 39", "down 39"}));
}

}  // namespace
}  // namespace dovavu
