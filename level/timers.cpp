// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/timers.h"

#include <algorithm>

namespace dovavu {
namespace {

struct TimerDesign {
    int intervalMs;  // 1: the common tick
    bool enabledAtOpen;
};

// In TimerId order.
constexpr std::array<TimerDesign, kTimerCount> kTimers = {{
    {1, true},    // Timer1: the frame tick
    {250, true},  // Timer2: the hero's pictures change four times a second
    {1, false},   // blibleft
    {1, true},    // blibright: the blibs open in the right phase
    {750, true},  // random: the blibs may turn every 750 ms
    {750, true},  // randomjump: and may start a jump
    {1, false},   // blibjump
}};

// The first time after 'after' on the grid start + k * interval, k >= 1.
std::int64_t nextOnGrid(std::int64_t start, std::int64_t interval, std::int64_t after) {
    if (after < start) {
        return start + interval;
    }
    return start + ((after - start) / interval + 1) * interval;
}

}  // namespace

Scheduler::Scheduler(std::int64_t openedAt)
    : openedAt_(openedAt), now_(openedAt), commonDue_(openedAt + kTickMs) {
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        Timer& t = timers_[i];
        t.id = static_cast<TimerId>(i);
        t.common = kTimers[i].intervalMs == 1;
        t.enabled = kTimers[i].enabledAtOpen;
        t.enabledAt = openedAt;
        t.due = t.common ? commonDue_ : openedAt + kTimers[i].intervalMs;
    }
    ownDue_ = timers_[index(TimerId::Timer2)].due;
    for (const TimerId id : kOwnTimers) {
        ownDue_ = std::min(ownDue_, timers_[index(id)].due);
    }
    nextDue_ = std::min(commonDue_, ownDue_);
}

void Scheduler::setEnabled(TimerId id, bool on) {
    Timer& t = timers_[index(id)];
    if (on && !t.enabled) {
        t.enabledAt = now_;
    }
    t.enabled = on;
}

std::int64_t Scheduler::commonAfter(std::int64_t after) const {
    return nextOnGrid(openedAt_, kTickMs, after);
}

void Scheduler::reschedule(std::int64_t now) {
    if (commonDue_ <= now) {
        commonDue_ = now < commonDue_ + kTickMs ? commonDue_ + kTickMs : commonAfter(now);
    }
    // The others fall due a few times a second: most ticks leave them alone.
    if (ownDue_ <= now) {
        bool first = true;
        for (const TimerId id : kOwnTimers) {
            Timer& t = timers_[index(id)];
            if (t.due <= now) {
                t.due = nextOnGrid(openedAt_, kTimers[index(id)].intervalMs, now);
            }
            if (first || t.due < ownDue_) {
                ownDue_ = t.due;
                first = false;
            }
        }
    }
    nextDue_ = std::min(commonDue_, ownDue_);
}

}  // namespace dovavu
