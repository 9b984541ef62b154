#include "editor/DisplayClock.h"

#include <cmath>

namespace
{
// A refresh this early still counts as on time: the refresh rate rarely
// divides a timer's interval, and a tick one refresh late would halve a
// 30 Hz display on a 60 Hz screen.
constexpr double earlySeconds = 0.002;

// Whether a window is minimised is a question to the window system, a round
// trip on X11: asked a few times a second, not at every refresh.
constexpr double shownCheckSeconds = 0.25;
} // namespace

DisplayClock::DisplayClock (juce::Component& ownerToDrive, std::initializer_list<juce::Timer*> timers)
    : owner (ownerToDrive),
      attachment (&ownerToDrive, [this] (double nowSeconds) { refresh (nowSeconds, isShownAt (nowSeconds)); })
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

bool DisplayClock::isShownAt (double nowSeconds)
{
    if (! takenOver || std::abs (nowSeconds - shownCheckedSeconds) >= shownCheckSeconds)
    {
        shown = owner.isShowing();
        shownCheckedSeconds = nowSeconds;
    }
    return shown;
}

void DisplayClock::refresh (double nowSeconds, bool isShown)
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

        if (isShown)
            entry.timer->timerCallback();
    }
}
