// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The seven timers of an open level window on a millisecond clock. All interval-1 timers share
// one common tick of the game's tick period; the others keep their own intervals. Timers due in
// the same millisecond fire in a fixed order, so the same input at the same times gives the same
// game.

#include <array>
#include <cstdint>

namespace dovavu {

// In firing order.
enum class TimerId : std::uint8_t {
    Timer1,
    Timer2,
    blibleft,
    blibright,
    random,
    randomjump,
    blibjump
};
inline constexpr int kTimerCount = 7;

// The timers of the common tick, in firing order, and those with intervals of their own.
inline constexpr std::array<TimerId, 4> kCommonTimers = {TimerId::Timer1, TimerId::blibleft,
                                                         TimerId::blibright, TimerId::blibjump};
inline constexpr std::array<TimerId, 3> kOwnTimers = {TimerId::Timer2, TimerId::random,
                                                      TimerId::randomjump};

// The period of the common tick that drives every interval-1 timer (the frame tick among them).
// Ten milliseconds: the pace of the desktop timers the game was designed on, and smooth motion.
inline constexpr int kTickMs = 10;

class Scheduler {
  public:
    // Starts the timers of a window opened at openedAt, each as designed to run or not.
    explicit Scheduler(std::int64_t openedAt);

    bool enabled(TimerId id) const { return timers_[index(id)].enabled; }
    // A timer enabled while a millisecond's timers fire does not fire in that millisecond.
    void setEnabled(TimerId id, bool on);

    // The earliest time at which some timer is due, enabled or not.
    std::int64_t nextDue() const { return nextDue_; }

    // Whether any timer is due by now, as runDue(now) would find: it takes now as the time.
    bool dueBy(std::int64_t now) {
        now_ = now;
        return now >= nextDue_;
    }

    // Fires, in the fixed order, every enabled timer due at or before now, each at most once:
    // a timer that comes late fires once, not in a burst. fire(id) returns false to stop at once
    // (the window has been closed).
    template <typename Fire>
    void runDue(std::int64_t now, Fire&& fire) {
        now_ = now;
        if (now < nextDue_) {
            return;  // most calls: an input between two ticks
        }
        if (ownDue_ > now) {
            // Only the common tick is due, which all its timers share. Written out: this runs at
            // every tick.
            const auto fired = [&](TimerId id) {
                const Timer& t = timers_[index(id)];
                return !(t.enabled && t.enabledAt < now) || fire(id);
            };
            if (!fired(TimerId::Timer1) || !fired(TimerId::blibleft) ||
                !fired(TimerId::blibright) || !fired(TimerId::blibjump)) {
                return;
            }
            // Mostly just the next tick; the others stay where they are.
            commonDue_ = now < commonDue_ + kTickMs ? commonDue_ + kTickMs : commonAfter(now);
            nextDue_ = commonDue_ < ownDue_ ? commonDue_ : ownDue_;
            return;
        }
        for (Timer& t : timers_) {
            const std::int64_t due = t.common ? commonDue_ : t.due;
            if (due <= now && t.enabled && t.enabledAt < now) {
                if (!fire(t.id)) {
                    return;
                }
            }
        }
        reschedule(now);
    }

  private:
    struct Timer {
        TimerId id = TimerId::Timer1;
        bool common = false;  // on the common tick: its due time is commonDue_
        bool enabled = false;
        std::int64_t enabledAt = 0;
        std::int64_t due = 0;  // when a timer with an interval of its own is next due
    };
    static std::size_t index(TimerId id) { return static_cast<std::size_t>(id); }
    // The first common tick after 'after'.
    std::int64_t commonAfter(std::int64_t after) const;
    void reschedule(std::int64_t now);

    std::int64_t openedAt_;
    std::int64_t now_;
    std::int64_t nextDue_;
    std::int64_t commonDue_;  // the common tick's next time, shared by its timers
    std::int64_t ownDue_;     // the earliest due time of the timers with intervals of their own
    std::array<Timer, kTimerCount> timers_{};
};

}  // namespace dovavu
