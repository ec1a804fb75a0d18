// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/level.h"

#include <string>

#include "content/picture_names.h"

namespace dovavu {

// Runs one open level: builds its scene from the design, turns keys into state changes and lets
// due timers drive the rules. Key handlers mostly set fields of the shared LevelState that a later
// tick reads. advanceTo sends Timer1 to the frame tick and the other timers to fire. Within the
// frame tick the checks must come last, as they judge the places the hero's move and the clamp
// have just left.
Outcome frameTick(Scene& scene, LevelState& state, const LevelDesign& design,
                  PictureLoader& pictures, const LevelWindowView& window, PlatformReaches& reach) {
    swordStep(scene, state, pictures);
    moveHero(scene, state, design, reach);
    platformClamp(scene, reach);
    return checkContactFallAndKey(scene, state, design, window);
}

Outcome frameTick(Scene& scene, LevelState& state, const LevelDesign& design,
                  PictureLoader& pictures, const LevelWindowView& window) {
    // A move of shape7 renews only this local copy, which is dropped afterwards; the next call
    // reads the moved platform from the scene.
    PlatformReaches reach = platformReaches(scene);
    return frameTick(scene, state, design, pictures, window, reach);
}

// The design, state, pictures, random source and window are kept by reference, so they must
// outlive the level.
Level::Level(const LevelDesign& design, LevelState& state, PictureLoader& pictures,
             RandomSource& random, const LevelWindowView& window, std::int64_t openedAt)
    : design_(design),
      state_(state),
      pictures_(pictures),
      random_(random),
      window_(window),
      timers_(openedAt) {
    scene_.image1 = {design.image1, Picture::design(BuiltIn::Hero), false};
    scene_.sword = design.sword;
    for (int i = 0; i < kEnemyCount; ++i) {
        const bool stretch = i == 1 && design.blib1Stretched;
        scene_.blib[static_cast<std::size_t>(i)] = {design.blib[static_cast<std::size_t>(i)],
                                                    Picture::design(BuiltIn::Blib), stretch};
    }
    scene_.key = {design.key, Picture::design(BuiltIn::Key), false};
    scene_.platforms = design.platforms;
    reach_ = platformReaches(scene_);
    // Comes last because it loads pictures into the enemies placed above.
    load();
}

// The window's Load event.
void Level::load() {
    state_.airborne = 1;
    state_.verticalSpeed = kOpeningFallSpeed;
    state_.walkFrame = 1;
    // Without this release, an arrow still marked as held in the state makes the hero walk from
    // the first frame tick.
    if (design_.loadReleasesArrows) {
        state_.leftHeld = 0;
        state_.rightHeld = 0;
    }
    const std::string enemy{kEnemyPicture};
    for (int i = 0; i < kEnemyCount; ++i) {
        state_.enemyDead[static_cast<std::size_t>(i)] = kAlive;
        loadPicture(scene_.blib[static_cast<std::size_t>(i)], enemy, pictures_);
    }
    scene_.image1.box.left = design_.image1.left;
    scene_.image1.box.top = design_.image1.top;
}

void Level::keyDown(int keyCode) {
    if (keyCode == kKeyLeft) {
        // With both arrows held, moveHero's two steps cancel out, but walkDirection keeps the
        // latest key event's direction, so on the ground the walk pictures go on.
        state_.leftHeld = 1;
        state_.walkDirection = -1;
    }
    if (keyCode == kKeyRight) {
        state_.rightHeld = 1;
        state_.walkDirection = 1;
    }
}

void Level::keyUp(int keyCode) {
    if (keyCode == kKeyLeft) {
        // walkDirection stays as it is here; moveHero clears it at the next frame tick once
        // neither arrow is held.
        state_.leftHeld = 0;
    }
    if (keyCode == kKeyRight) {
        state_.rightHeld = 0;
    }
}

void Level::keyPress(int charCode) {
    switch (charCode) {
        case kCharJump:
            startJump(state_);
            break;
        case kCharSwing:
            startSwing(state_);
            break;
        case kCharThrust:
            startThrust(scene_.sword, state_);
            break;
        case kCharKey:
            fetchKey(scene_);
            break;
        default:
            break;
    }
}

// Every tick runs through here: the rules it calls are written into it whole (the library is one
// translation unit, see CMakeLists.txt), not called one by one.
[[gnu::flatten]] Outcome Level::advanceTo(std::int64_t now, FrameObserver afterFrameTick) {
    Outcome outcome = Outcome::None;
    timers_.runDue(now, [&](TimerId id) {
        if (id != TimerId::Timer1) {
            fire(id);
            return true;
        }
        outcome = frameTick();
        // The observer runs before the outcome is tested, so it also sees the tick that ends the
        // level.
        if (afterFrameTick.call != nullptr) {
            afterFrameTick.call(afterFrameTick.context, *this);
        }
        return outcome == Outcome::None;
    });
    return outcome;
}

Outcome Level::frameTick() {
    // Counted before the rules run, so the observer sees 1 after the first tick.
    ++frameTicks_;
    // The qualifier is needed: inside the class, the member frameTick hides the free functions of
    // that name.
    return dovavu::frameTick(scene_, state_, design_, pictures_, window_, reach_);
}

void Level::fire(TimerId id) {
    switch (id) {
        case TimerId::Timer1:
            break;  // the frame tick has a function of its own
        case TimerId::Timer2:
            animateHero(scene_.image1, state_, pictures_);
            break;
        case TimerId::blibleft:
        case TimerId::blibright:
            walkStep(scene_, state_, design_, id == TimerId::blibleft);
            break;
        case TimerId::random:
            // This pick, like the jump's start and landing, switches timers while runDue is still
            // going through them.
            pickWalkPhase(timers_, random_);
            break;
        case TimerId::randomjump:
            maybeStartJump(state_, timers_, random_, design_);
            break;
        case TimerId::blibjump:
            jumpTick(scene_, state_, timers_, design_);
            break;
    }
}

}  // namespace dovavu
