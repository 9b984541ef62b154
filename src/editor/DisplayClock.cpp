#include "editor/DisplayClock.h"

namespace
{
// A refresh this early still counts as on time: the refresh rate rarely
// divides a timer's interval, and a tick one refresh late would halve a
// 30 Hz display on a 60 Hz screen.
constexpr double earlySeconds = 0.002;
} // namespace

DisplayClock::DisplayClock (juce::Component& owner, std::initializer_list<juce::Timer*> timers)
    : attachment (&owner, [this, &owner] (double nowSeconds) { refresh (nowSeconds, owner.isShowing()); })
{
    for (auto* timer : timers)
        driven.push_back ({ timer, 0.0, 0.0 });
}

void DisplayClock::takeOver (double nowSeconds)
{
    for (auto& entry : driven)
    {
        entry.intervalSeconds = juce::jmax (1, entry.timer->getTimerInterval()) / 1000.0;
        entry.dueSeconds = nowSeconds;
        entry.timer->stopTimer();
    }
    takenOver = true;
}

void DisplayClock::refresh (double nowSeconds, bool shown)
{
    if (! takenOver)
        takeOver (nowSeconds);

    for (auto& entry : driven)
    {
        if (nowSeconds + earlySeconds < entry.dueSeconds)
            continue;

        // Behind by more than an interval (hidden, or a stalled message
        // thread): one tick now, not a burst to catch up.
        const auto behind = nowSeconds - entry.dueSeconds > entry.intervalSeconds;
        entry.dueSeconds = (behind ? nowSeconds : entry.dueSeconds) + entry.intervalSeconds;

        if (shown)
            entry.timer->timerCallback();
    }
}
