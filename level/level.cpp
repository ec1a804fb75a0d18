// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/level.h"

#include <cmath>

namespace dovavu {
namespace {

// Keyboard.
constexpr std::int64_t kJumpSpeed = -75;  // twips per tick, upwards
constexpr float kSwingStart = -1.0F;
constexpr std::int16_t kThrustStart = 50;
constexpr double kThrustReach = 300;

// Hero motion.
constexpr double kGroundStep = 10;
constexpr double kAirStep = 15;
constexpr double kReachMargin = 300;  // above a standard platform's top
constexpr double kStandardInset = 250;
constexpr double kShape1Inset = 300;

// Sword.
constexpr double kGripInset = 300;  // left of the hero's right edge
constexpr double kRestDx = 600;
constexpr double kRestDy = -800;
constexpr double kSwingStep = 0.1;
constexpr double kSwingRadius = 1000;
constexpr float kSwingEnd = 5.3F;
constexpr double kThrustDrop = 300;
constexpr const char* kDeadPicture = "blibdead.bmp";

// Contact.
constexpr double kContactInset = 250;

constexpr const char* kEnemyPicture = "blib.bmp";

// Positions are single precision; sums are formed in double and stored back.
float stored(double v) {
    return static_cast<float>(v);
}

// Rounds to the nearest integer, a half going to the even neighbour.
long roundHalfEven(double v) {
    return std::lrint(v);
}

}  // namespace

Level::Level(const LevelDesign& design, LevelState& state, PictureLoader& pictures,
             RandomSource& random, const LevelWindowView& window, std::int64_t openedAt, int tickMs)
    : design_(design),
      state_(state),
      pictures_(pictures),
      random_(random),
      window_(window),
      timers_(openedAt, tickMs) {
    scene_.image1 = {design.image1, Picture::design(BuiltIn::Hero), false};
    scene_.sword = design.sword;
    for (int i = 0; i < kEnemyCount; ++i) {
        const bool stretch = i == 1 && design.blib1Stretched;
        scene_.blib[i] = {design.blib[i], Picture::design(BuiltIn::Blib), stretch};
    }
    scene_.key = {design.key, Picture::design(BuiltIn::Key), false};
    scene_.platforms = design.platforms;
    load();
}

void Level::loadPicture(Image& image, const std::string& file) {
    const PictureSize size = pictures_.load(file);
    image.picture = Picture::fromFile(file);
    if (!image.stretch) {
        image.box.width = stored(size.width * static_cast<double>(kTwipsPerPixel));
        image.box.height = stored(size.height * static_cast<double>(kTwipsPerPixel));
    }
}

// The window's Load event.
void Level::load() {
    state_.airborne = 1;
    state_.verticalSpeed = 1;
    state_.walkFrame = 1;
    if (design_.number == 1) {
        state_.leftHeld = 0;
        state_.rightHeld = 0;
    }
    for (int i = 0; i < kEnemyCount; ++i) {
        state_.enemyDead[i] = 0;
        loadPicture(scene_.blib[i], kEnemyPicture);
    }
    scene_.image1.box.left = design_.image1.left;
    scene_.image1.box.top = design_.image1.top;
}

// ---- Keyboard ----

void Level::keyDown(int keyCode) {
    if (keyCode == kKeyLeft) {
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
        state_.leftHeld = 0;
    }
    if (keyCode == kKeyRight) {
        state_.rightHeld = 0;
    }
}

void Level::keyPress(int charCode) {
    switch (charCode) {
        case kCharJump:
            if (state_.airborne == 0) {
                state_.airborne = 1;
                state_.verticalSpeed = kJumpSpeed;
            }
            break;
        case kCharSwing:
            if (state_.swingActive == 0) {
                state_.swingAngle = kSwingStart;
                state_.swingActive = 1;
                state_.thrustActive = 0;
            }
            break;
        case kCharThrust:
            if (state_.thrustActive == 0) {
                state_.swingActive = 0;
                state_.thrustActive = 1;
                state_.thrustStep = kThrustStart;
                scene_.sword.x1 = stored(scene_.sword.x2 + kThrustReach);
            }
            break;
        case kCharKey:
            scene_.key.box.top = scene_.image1.box.top;
            scene_.key.box.left = scene_.image1.box.left;
            break;
        default:
            break;
    }
}

// ---- Timers ----

Outcome Level::advanceTo(std::int64_t now,
                         const std::function<void(const Level&)>& afterFrameTick) {
    Outcome outcome = Outcome::None;
    timers_.runDue(now, [&](TimerId id) {
        switch (id) {
            case TimerId::Timer1:
                outcome = frameTick();
                if (afterFrameTick) {
                    afterFrameTick(*this);
                }
                return outcome == Outcome::None;
            case TimerId::Timer2:
                animateHero();
                break;
            case TimerId::blibleft:
                walkStep(true);
                break;
            case TimerId::blibright:
                walkStep(false);
                break;
            case TimerId::random:
                pickWalkPhase();
                break;
            case TimerId::randomjump:
                maybeStartJump();
                break;
            case TimerId::blibjump:
                jumpTick();
                break;
        }
        return true;
    });
    return outcome;
}

// Timer1: the frame tick. The sword is placed first, so it follows where the hero was at the end
// of the previous tick.
Outcome Level::frameTick() {
    ++frameTicks_;
    swordStep();
    heroMotionStep();
    platformClamp();
    return checks();
}

// ---- Sword ----

void Level::swordStep() {
    Line& sword = scene_.sword;
    const Rect& hero = scene_.image1.box;
    sword.x2 = stored(static_cast<double>(hero.width) + hero.left - kGripInset);
    sword.y2 = stored(static_cast<double>(hero.height) / 2 + hero.top);

    if (state_.swingActive == 0 && state_.thrustActive == 0) {
        sword.x1 = stored(sword.x2 + kRestDx);
        sword.y1 = stored(sword.y2 + kRestDy);
    }
    if (state_.swingActive == 1) {
        const float angle = stored(state_.swingAngle + kSwingStep);
        state_.swingAngle = angle;
        sword.x1 = stored(std::cos(static_cast<double>(angle)) * kSwingRadius + sword.x2);
        sword.y1 = stored(std::sin(static_cast<double>(angle)) * kSwingRadius + sword.y2);
        if (angle > kSwingEnd) {
            state_.swingActive = 0;
        }
    }
    if (state_.thrustActive == 1) {
        sword.y1 = stored(sword.y2 + kThrustDrop);
        // The tip's x does not follow the hero during a thrust: it shoots on from where it was.
        sword.x1 = stored(static_cast<double>(sword.x1) + state_.thrustStep);
        state_.thrustStep = static_cast<std::int16_t>(state_.thrustStep - 1);
        if (state_.thrustStep < 0) {
            state_.thrustActive = 0;
        }
    }

    // Only the tip kills, and only strictly inside an enemy, dead ones included.
    for (int i = 0; i < kEnemyCount; ++i) {
        Image& enemy = scene_.blib[i];
        const Rect& e = enemy.box;
        const double x = scene_.sword.x1;
        const double y = scene_.sword.y1;
        if (x > e.left && y > e.top && static_cast<double>(e.left) + e.width > x &&
            static_cast<double>(e.top) + e.height > y) {
            loadPicture(enemy, kDeadPicture);
            state_.enemyDead[i] = -1;
        }
    }
}

// ---- Hero motion ----

void Level::heroMotionStep() {
    Rect& hero = scene_.image1.box;
    if (state_.airborne == 1) {
        state_.verticalSpeed += 1;
        hero.top =
            stored(static_cast<double>(hero.top) + static_cast<double>(state_.verticalSpeed));
    }
    if (state_.rightHeld == 1) {
        hero.left = stored(hero.left + (state_.airborne == 1 ? kAirStep : kGroundStep));
    }
    if (state_.leftHeld == 1) {
        hero.left = stored(hero.left - (state_.airborne == 1 ? kAirStep : kGroundStep));
    }
    if (state_.rightHeld == 0 && state_.leftHeld == 0) {
        state_.walkDirection = 0;
    }
    for (const Platform p : kPlatformTestOrder) {
        if (platformTest(p) && p == Platform::shape7) {
            carryOnShape7();
        }
    }
}

// One platform against the hero's feet. Returns whether the hero landed on it.
bool Level::platformTest(Platform p) {
    Rect& hero = scene_.image1.box;
    const Rect& plat = scene_.platform(p);
    const double feet = static_cast<double>(hero.top) + hero.height;
    const double top = plat.top;
    const double bottom = top + plat.height;

    const bool shape1 = p == Platform::Shape1;
    const bool inReach =
        shape1 ? (feet >= top && feet < bottom) : (feet < bottom && feet > top - kReachMargin);
    if (!inReach) {
        return false;
    }
    const double inset = shape1 ? kShape1Inset : kStandardInset;
    const double left = hero.left;
    const bool lands = feet >= top && left < static_cast<double>(plat.left) + plat.width - inset &&
                       left + hero.width > plat.left + inset;

    if (p == Platform::shape7 && design_.shape7Rule == Shape7Rule::SendToTop) {
        // Never a landing here: back to the top edge of the window, still in the air.
        state_.airborne = 1;
        if (lands) {
            state_.verticalSpeed = 0;
            hero.top = 0;
        }
        return false;
    }
    if (!lands) {
        state_.airborne = 1;
        return false;
    }
    state_.airborne = 0;
    state_.verticalSpeed = 0;
    hero.top = stored(top - hero.height);
    return true;
}

// After a landing on shape7: the platform moves, then carries the hero.
void Level::carryOnShape7() {
    for (int i = 0; i < design_.shape7MoveCount; ++i) {
        const Shape7Move& move = design_.shape7Moves[i];
        Rect& box = move.who == Shape7Move::Who::Platform ? scene_.platform(Platform::shape7)
                                                          : scene_.image1.box;
        float& value = move.axis == Shape7Move::Axis::Left ? box.left : box.top;
        value = stored(static_cast<double>(value) + move.amount);
    }
}

// ---- Enemies ----

void Level::pickWalkPhase() {
    const long n = roundHalfEven(random_.draw() + 1);
    if (n == 1) {
        timers_.setEnabled(TimerId::blibleft, true);
        timers_.setEnabled(TimerId::blibright, false);
    }
    if (n == 2) {
        timers_.setEnabled(TimerId::blibleft, false);
        timers_.setEnabled(TimerId::blibright, true);
    }
}

// Enemies 0 and 2 always walk the other way from enemies 1 and 3.
void Level::walkStep(bool leftPhase) {
    for (int i = 0; i < kEnemyCount; ++i) {
        if (state_.enemyDead[i] != 0) {
            continue;
        }
        const bool goesLeft = (i % 2 == 0) == leftPhase;
        Rect& e = scene_.blib[i].box;
        e.left = stored(static_cast<double>(e.left) +
                        (goesLeft ? -design_.enemyStep : design_.enemyStep));
    }
}

void Level::maybeStartJump() {
    const long n = roundHalfEven(5 * random_.draw() + 1);
    if (n == 5) {
        state_.enemyJumpSpeed = design_.enemyJumpStart;
        timers_.setEnabled(TimerId::blibjump, true);
    }
}

void Level::jumpTick() {
    for (int i = 0; i < kEnemyCount; ++i) {
        if (state_.enemyDead[i] == 0) {
            Rect& e = scene_.blib[i].box;
            e.top =
                stored(static_cast<double>(e.top) - 2 * static_cast<double>(state_.enemyJumpSpeed));
        }
    }
    state_.enemyJumpSpeed -= 1;

    const int probe = design_.landingProbe;
    const Rect& p = scene_.blib[probe].box;
    const Rect& home = scene_.platform(kHomePlatform[probe]);
    if (static_cast<double>(p.top) + p.height > home.top) {
        state_.enemyJumpSpeed = 0;
        for (int i = 0; i < kEnemyCount; ++i) {
            Rect& e = scene_.blib[i].box;
            e.top = stored(static_cast<double>(scene_.platform(kHomePlatform[i]).top) - e.height);
        }
        timers_.setEnabled(TimerId::blibjump, false);
    }
}

// Frame tick: every enemy, dead or alive, stays over its home platform.
void Level::platformClamp() {
    for (int i = 0; i < kEnemyCount; ++i) {
        Rect& e = scene_.blib[i].box;
        const Rect& p = scene_.platform(kHomePlatform[i]);
        if (e.left < p.left) {
            e.left = p.left;
        }
        if (static_cast<double>(p.left) + p.width < static_cast<double>(e.left) + e.width) {
            e.left = stored(static_cast<double>(p.width) + p.left - e.width);
        }
    }
}

// ---- Contact, falls and the key ----

bool Level::heroTouchesEnemy(int i) const {
    const Rect& h = scene_.image1.box;
    const Rect& e = scene_.blib[i].box;
    const double heroLeft = h.left;
    const double heroTop = h.top;
    return heroLeft + h.width - kContactInset > e.left &&
           static_cast<double>(e.left) + e.width > heroLeft + kContactInset && heroTop < e.top &&
           heroTop + h.height > e.top;
}

double Level::fallLimit() const {
    return design_.fallLimit == FallLimit::OuterHeight ? window_.outerHeight()
                                                       : window_.outerTop() + window_.outerHeight();
}

Outcome Level::checks() const {
    const Rect& h = scene_.image1.box;
    // The fall check sits inside the enemy loop: with every enemy dead, falling loses nothing.
    for (int i = 0; i < kEnemyCount; ++i) {
        if (state_.enemyDead[i] != 0) {
            continue;
        }
        const bool contact = heroTouchesEnemy(i);
        const bool fallen = h.top > fallLimit();
        if (window_.shown() && (contact || fallen)) {
            return Outcome::Defeat;
        }
    }
    const Rect& k = scene_.key.box;
    const double left = h.left;
    const double top = h.top;
    if (left + h.width > k.left && static_cast<double>(k.left) + k.width > left &&
        top + h.height > k.top && static_cast<double>(k.top) + k.height > top) {
        return Outcome::Victory;
    }
    return Outcome::None;
}

// ---- Hero animation ----

void Level::animateHero() {
    std::string file;
    if (state_.airborne == 0) {
        if (state_.walkDirection == -1 || state_.walkDirection == 1) {
            file = "keltowalk" + std::to_string(state_.walkFrame) + ".bmp";
        } else {
            file = "keltostand.bmp";
        }
    } else {
        file = state_.verticalSpeed <= 0 ? "keltojump.bmp" : "keltofall.bmp";
    }
    loadPicture(scene_.image1, file);

    state_.walkFrame = static_cast<std::int16_t>(state_.walkFrame + state_.walkDirection);
    if (state_.walkDirection == 1 && state_.walkFrame >= 5) {
        state_.walkFrame = 1;
    }
    if (state_.walkDirection == -1 && state_.walkFrame < 1) {
        state_.walkFrame = 4;
    }
}

}  // namespace dovavu
