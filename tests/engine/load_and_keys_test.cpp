// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a level window, and the keyboard.

#include <gtest/gtest.h>

#include "fakes.h"

namespace dovavu::test {
namespace {

// Values a level could have been left with: none of them is what the load handler writes.
LevelState leftOver() {
    LevelState s;
    s.rightHeld = 1;
    s.leftHeld = 1;
    s.walkDirection = -1;
    s.walkFrame = 3;
    s.swingActive = 1;
    s.swingAngle = 2.5F;
    // No thrust is under way, yet the step count is 17: loading has to leave even an idle counter
    // alone, and this value shows whether it did.
    s.thrustActive = 0;
    s.thrustStep = 17;
    s.verticalSpeed = -40;
    s.airborne = 0;
    s.enemyJumpSpeed = 12;
    // -1 marks a dead enemy and 0 a living one, so an entry still at -1 after a failed opening
    // shows how far the loading got.
    s.enemyDead = {-1, -1, -1, -1};
    return s;
}

// The hero's expected corner is written out here rather than read from the design, so a changed
// table entry fails the test instead of agreeing with itself.
struct Start {
    int level;
    float left;
    float top;
};

std::string name(const Start& c) {
    return levelName(c.level);
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Start.
void PrintTo(const Start& c, std::ostream* os) {
    *os << name(c);
}

class LoadHandler : public ::testing::TestWithParam<Start> {};

TEST_P(LoadHandler, RenewsPartOfTheStateAndBuildsTheSceneFromTheDesign) {
    const Start start = GetParam();
    const LevelDesign& d = levelDesign(start.level);
    LevelState state = leftOver();
    FakePictures pictures;
    pictures.sizes["blib.bmp"] = {70, 40};  // not the designed 66 x 41: the boxes must follow it
    ScriptedRandom random;
    FakeWindowView view;
    // The constructor does the loading and writes into the caller's state. No tick or key follows,
    // so everything checked below is the work of opening alone.
    const Level level(d, state, pictures, random, view, 0);

    // Renewed.
    EXPECT_EQ(state.airborne, 1);
    // Positive speed points down, a jump being negative: the hero opens in the air and already
    // falling.
    EXPECT_EQ(state.verticalSpeed, 1);
    EXPECT_EQ(state.walkFrame, 1);
    EXPECT_EQ(state.enemyDead, (std::array<std::int16_t, 4>{0, 0, 0, 0}));
    // The arrows are forgotten in level 1 only.
    const std::int16_t held = start.level == 1 ? 0 : 1;
    EXPECT_EQ(state.leftHeld, held);
    EXPECT_EQ(state.rightHeld, held);
    // Kept as they were left.
    EXPECT_EQ(state.walkDirection, -1);
    EXPECT_EQ(state.swingActive, 1);
    EXPECT_EQ(state.swingAngle, 2.5F);
    EXPECT_EQ(state.thrustActive, 0);
    EXPECT_EQ(state.thrustStep, 17);
    EXPECT_EQ(state.enemyJumpSpeed, 12);

    // One read for each enemy, with no sharing between them, and the stretched enemy of level 5
    // reads the file too.
    EXPECT_EQ(pictures.reads, (std::vector<std::string>(4, "blib.bmp")));

    const Scene& scene = level.scene();
    EXPECT_EQ(scene.image1.box, (Rect{start.left, start.top, 1080, 1605}));
    EXPECT_EQ(scene.image1.picture, Picture::design(BuiltIn::Hero));
    EXPECT_EQ(scene.sword, d.sword);
    EXPECT_EQ(scene.key.box, d.key);
    EXPECT_EQ(scene.key.picture, Picture::design(BuiltIn::Key));
    EXPECT_EQ(scene.platforms, d.platforms);
    for (int i = 0; i < kEnemyCount; ++i) {
        const Image& e = scene.blib[static_cast<std::size_t>(i)];
        const Rect& designed = d.blib[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.picture, Picture::fromFile("blib.bmp")) << "Blib(" << i << ")";
        EXPECT_EQ(e.box.left, designed.left);
        EXPECT_EQ(e.box.top, designed.top);
        if (start.level == 5 && i == 1) {
            // Stretched: keeps its designed 1470 x 975 whatever the picture.
            EXPECT_TRUE(e.stretch);
            EXPECT_EQ(e.box.width, 1470);
            EXPECT_EQ(e.box.height, 975);
        } else {
            EXPECT_FALSE(e.stretch);
            // A pixel counts as 15 units, so 70 x 40 gives 1050 x 600, where the design has 990 x
            // 615. A box still at its designed size would fail here.
            EXPECT_EQ(e.box.width, 70 * 15) << "Blib(" << i << ")";
            EXPECT_EQ(e.box.height, 40 * 15) << "Blib(" << i << ")";
        }
    }
    // The timers start as designed, none fired yet.
    EXPECT_EQ(level.frameTicks(), 0);
    EXPECT_TRUE(level.timers().enabled(TimerId::blibright));
    EXPECT_FALSE(level.timers().enabled(TimerId::blibleft));
    EXPECT_FALSE(level.timers().enabled(TimerId::blibjump));
}

// The rows are kept by hand: a level without one is not tested by this suite.
INSTANTIATE_TEST_SUITE_P(EveryLevel, LoadHandler,
                         ::testing::Values(Start{1, 960, 5400}, Start{2, 3120, 6960},
                                           Start{3, 0, 6360}, Start{4, 240, 6360},
                                           Start{5, 240, 360}, Start{6, 6840, 0}),
                         ByName());

// The third read of "blib.bmp" fails: the steps before it have been done, the rest have not.
TEST(LoadHandlerOrder, AFailingEnemyPictureStopsTheOpeningHalfWay) {
    // One level that clears the arrows and one that keeps them, so both branches are seen to run
    // before the pictures are read.
    for (const int n : {1, 2}) {
        LevelState state = leftOver();
        FakePictures pictures;
        pictures.failAtRead = 3;
        ScriptedRandom random;
        FakeWindowView view;
        try {
            const Level level(levelDesign(n), state, pictures, random, view, 0);
            ADD_FAILURE() << "level " << n << " opened without its third enemy picture";
        } catch (const PictureError& e) {
            EXPECT_EQ(e.file(), "blib.bmp");
        }
        // The failing read is recorded as well, hence 3 and not 2; the fourth is never asked for.
        EXPECT_EQ(pictures.reads.size(), 3U);
        // The state belongs to the caller and outlives the failed constructor. Nothing is rolled
        // back, so the early steps remain visible in it.
        EXPECT_EQ(state.airborne, 1);
        EXPECT_EQ(state.verticalSpeed, 1);
        EXPECT_EQ(state.walkFrame, 1);
        EXPECT_EQ(state.leftHeld, n == 1 ? 0 : 1);
        EXPECT_EQ(state.rightHeld, n == 1 ? 0 : 1);
        // Each enemy is marked alive before its picture is read.
        EXPECT_EQ(state.enemyDead, (std::array<std::int16_t, 4>{0, 0, 0, -1})) << "level " << n;
    }
}

// ---- Keyboard ----

struct ArrowEvent {
    bool down;
    int code;
    std::int16_t leftHeld, rightHeld, walkDirection;  // afterwards
};

// The rows are one running sequence, each starting from the flags the row before left, so their
// order matters. In the third row left is let go while right is still held: the direction stays -1
// and does not turn back to 1.
TEST(Keyboard, ArrowKeysSetTheFlagsAndOnlyAPressSetsTheDirection) {
    OpenLevel f(1);
    const ArrowEvent events[] = {
        {true, 39, 0, 1, 1},  {true, 37, 1, 1, -1}, {false, 37, 0, 1, -1}, {false, 39, 0, 0, -1},
        {true, 38, 0, 0, -1}, {true, 40, 0, 0, -1}, {true, 'v', 0, 0, -1}, {true, 39, 0, 1, 1},
        {false, 38, 0, 1, 1}, {false, 37, 0, 1, 1}, {true, 37, 1, 1, -1},  {false, 39, 1, 0, -1},
    };
    for (const ArrowEvent& e : events) {
        if (e.down) {
            f.level->keyDown(e.code);
        } else {
            f.level->keyUp(e.code);
        }
        EXPECT_EQ(f.state.leftHeld, e.leftHeld) << (e.down ? "down " : "up ") << e.code;
        EXPECT_EQ(f.state.rightHeld, e.rightHeld) << (e.down ? "down " : "up ") << e.code;
        EXPECT_EQ(f.state.walkDirection, e.walkDirection) << (e.down ? "down " : "up ") << e.code;
    }
}

TEST(Keyboard, OnlyTheFourLowerCaseCharactersDoAnything) {
    OpenLevel f(1);
    f.state.airborne = 0;  // so that a jump would be taken
    f.state.verticalSpeed = 0;
    const LevelState before = f.state;
    const Scene scene = f.scene();
    // 37 and 39 are arrow codes for keyDown but mean nothing as characters. 'v' + 256 would become
    // 'v' again if the code were cut to eight bits, so it checks that the whole number is
    // compared.
    for (const int ch :
         {int{'V'}, int{'C'}, int{'X'}, int{'P'}, int{'a'}, int{' '}, 13, 37, 39, 'v' + 256}) {
        f.level->keyPress(ch);
        EXPECT_EQ(fields(f.state), fields(before)) << "character " << ch;
        EXPECT_EQ(f.scene(), scene) << "character " << ch;
    }
}

// Each of the four characters reaches its action in an open window.
TEST(Keyboard, EachCharacterStartsItsAction) {
    OpenLevel f(2);
    f.level->keyPress(kCharSwing);
    EXPECT_EQ(f.state.swingActive, 1);
    EXPECT_EQ(f.state.swingAngle, kSwingStart);
    // Sent while the swing is still running, so this one key both starts the thrust and ends the
    // swing; the sword tip is moved at once, without waiting for a tick.
    f.level->keyPress(kCharThrust);
    EXPECT_EQ(f.state.thrustActive, 1);
    EXPECT_EQ(f.state.swingActive, 0);
    EXPECT_EQ(f.scene().sword.x1, static_cast<float>(f.scene().sword.x2 + kThrustReach));
    f.level->keyPress(kCharKey);
    EXPECT_EQ(f.scene().key.box.left, f.hero().left);
    EXPECT_EQ(f.scene().key.box.top, f.hero().top);
    // The level opens with the hero in the air, where a jump is ignored, so he has to be put on
    // the ground first.
    f.state.airborne = 0;
    f.level->keyPress(kCharJump);
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.state.verticalSpeed, kJumpSpeed);
}

TEST(Keyboard, JumpOnlyFromTheGround) {
    Rules f(1);
    startJump(f.state);  // just opened: in the air, with speed 1
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.state.verticalSpeed, 1);

    f.state.airborne = 0;
    f.state.verticalSpeed = 0;
    startJump(f.state);
    EXPECT_EQ(f.state.airborne, 1);
    EXPECT_EQ(f.state.verticalSpeed, -75);
    // One step turns -75 into -74. Without it an accepted second jump would set the same -75 again
    // and could not be told from an ignored one.
    moveHero(f.scene, f.state, f.design);  // rises 74
    ASSERT_EQ(f.state.verticalSpeed, -74);
    startJump(f.state);  // no second jump
    EXPECT_EQ(f.state.verticalSpeed, -74);
    EXPECT_EQ(f.state.airborne, 1);
}

TEST(Keyboard, SwingAndThrustEndEachOtherButNotThemselves) {
    Rules f(1);
    swordStep(f.scene, f.state, f.pictures);  // rest pose, so the grip is where the hero is
    // The hero does not move in this test, so the grip stays here and the thrust's tip can be
    // measured from it later.
    const float gripX = f.scene.sword.x2;

    startSwing(f.state);
    EXPECT_EQ(f.state.swingAngle, -1.0F);
    EXPECT_EQ(f.state.swingActive, 1);
    EXPECT_EQ(f.state.thrustActive, 0);
    swordStep(f.scene, f.state, f.pictures);
    // The sum is made in double and only then rounded to float. The comparisons below are exact,
    // so adding 0.1F instead could miss by the last bit.
    const float oneStep = static_cast<float>(-1.0F + 0.1);
    EXPECT_EQ(f.state.swingAngle, oneStep);
    // A restart would put the angle back to -1, so finding it still one step on proves the call
    // did nothing.
    startSwing(f.state);  // ignored while swinging
    EXPECT_EQ(f.state.swingAngle, oneStep);
    EXPECT_EQ(f.state.swingActive, 1);

    startThrust(f.scene.sword, f.state);  // ends the swing at once
    EXPECT_EQ(f.state.swingActive, 0);
    EXPECT_EQ(f.state.thrustActive, 1);
    EXPECT_EQ(f.state.thrustStep, 50);
    EXPECT_EQ(f.scene.sword.x1, gripX + 300);
    // The count runs down from 50. This step takes it to 49, so that a restarted thrust would show
    // as 50 again.
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.thrustStep, 49);
    const float tipX = f.scene.sword.x1;
    startThrust(f.scene.sword, f.state);  // ignored while thrusting
    EXPECT_EQ(f.state.thrustStep, 49);
    EXPECT_EQ(f.scene.sword.x1, tipX);

    // The swing begins anew at -1 and does not resume from the angle at which the thrust cut it
    // off.
    startSwing(f.state);  // ends the thrust at once
    EXPECT_EQ(f.state.thrustActive, 0);
    EXPECT_EQ(f.state.swingActive, 1);
    EXPECT_EQ(f.state.swingAngle, -1.0F);
    swordStep(f.scene, f.state, f.pictures);
    EXPECT_EQ(f.state.swingAngle, oneStep);
}

TEST(Keyboard, PPutsTheKeyOntoTheHeroEvenInTheAir) {
    Rules f(2);
    f.hero().left = 4321;
    f.hero().top = 1234;
    // Fetching takes the scene alone and cannot ask whether the hero stands; this makes sure the
    // test really covers the airborne case.
    ASSERT_EQ(f.state.airborne, 1);
    fetchKey(f.scene);
    // Only the hero's left and top are taken over: the key keeps its own 990 x 615 rather than his
    // 1080 x 1605.
    EXPECT_EQ(f.scene.key.box, (Rect{4321, 1234, 990, 615}));
    EXPECT_EQ(f.scene.key.picture, Picture::design(BuiltIn::Key));
}

}  // namespace
}  // namespace dovavu::test
