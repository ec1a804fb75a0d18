// SPDX-License-Identifier: GPL-3.0-or-later
#include "level/timers.h"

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

Scheduler::Scheduler(std::int64_t openedAt, int tickMs)
    : openedAt_(openedAt), tickMs_(tickMs), now_(openedAt), commonDue_(openedAt + tickMs) {
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        timers_[i].enabled = kTimers[i].enabledAtOpen;
        timers_[i].enabledAt = openedAt;
        timers_[i].due = openedAt + kTimers[i].intervalMs;
    }
}

void Scheduler::setEnabled(TimerId id, bool on) {
    Timer& t = timers_[index(id)];
    if (on && !t.enabled) {
        t.enabledAt = now_;
    }
    t.enabled = on;
}

std::int64_t Scheduler::dueAt(TimerId id) const {
    return kTimers[index(id)].intervalMs == 1 ? commonDue_ : timers_[index(id)].due;
}

std::int64_t Scheduler::nextDue() const {
    std::int64_t next = commonDue_;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (kTimers[i].intervalMs != 1 && timers_[i].due < next) {
            next = timers_[i].due;
        }
    }
    return next;
}

void Scheduler::reschedule(std::int64_t now) {
    if (commonDue_ <= now) {
        commonDue_ = nextOnGrid(openedAt_, tickMs_, now);
    }
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (kTimers[i].intervalMs != 1 && timers_[i].due <= now) {
            timers_[i].due = nextOnGrid(openedAt_, kTimers[i].intervalMs, now);
        }
    }
}

}  // namespace dovavu
