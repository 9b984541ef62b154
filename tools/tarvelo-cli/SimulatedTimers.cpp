/*
 * Keeps a due time for each running timer it finds in the component tree and calls the earliest
 * one until none is due. With intervals of 30 and 50 ms, advancing by 100 calls at 30, 50, 60, 90
 * and 100.
 */
#include "tarvelo-cli/SimulatedTimers.h"

#include <algorithm>

SimulatedTimers::SimulatedTimers (juce::Component& root)
{
    collect (root);
}

void SimulatedTimers::collect (juce::Component& component)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&component); timer != nullptr && timer->isTimerRunning())
        timers.push_back ({ timer, static_cast<double> (timer->getTimerInterval()) });

    for (auto* child : component.getChildren())
        collect (*child);
}

void SimulatedTimers::advance (double milliseconds)
{
    nowMs += milliseconds;

    for (;;)
    {
        const auto next = std::min_element (timers.begin(), timers.end(),
                                            [] (const Scheduled& a, const Scheduled& b) { return a.dueMs < b.dueMs; });

        if (next == timers.end() || next->dueMs > nowMs)
            return;

        // Moved on before the callback and by at least 1 ms, so the loop ends even for a stopped
        // timer, whose interval is 0.
        next->dueMs += std::max (1, next->timer->getTimerInterval());

        if (next->timer->isTimerRunning())
            next->timer->timerCallback();
    }
}
