#include <gtest/gtest.h>

#include "editor/DisplayClock.h"

namespace
{
struct CountingTimer : juce::Timer
{
    explicit CountingTimer (int hz) { startTimerHz (hz); }
    ~CountingTimer() override { stopTimer(); }
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

// Once a window refreshes, the clock stops the timers and calls them from the
// refresh at the rate each ran at, whatever the refresh rate; none while the
// window is hidden, and one, not a burst, after a stall.
TEST (DisplayClock, RunsEachTimerAtItsRateFromTheWindowsRefresh)
{
    struct Case
    {
        double refreshHz;
        int expected30, expected15, expected10;
    };
    const Case cases[] { { 100.0, 30, 15, 10 }, { 60.0, 30, 15, 10 }, { 144.0, 30, 15, 10 }, { 30.0, 30, 15, 10 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.refreshHz) + " Hz refresh");
        juce::Component owner;
        CountingTimer displays (30), readouts (15), fileRow (10);
        DisplayClock clock (owner, { &displays, &readouts, &fileRow });

        EXPECT_FALSE (clock.hasTakenOver());
        EXPECT_TRUE (displays.isTimerRunning());

        // One second of refreshes, from an arbitrary start of the steady clock.
        const auto start = 1234.5;
        const auto refreshes = (int) std::lround (c.refreshHz);
        for (int i = 0; i < refreshes; ++i)
            clock.refresh (start + i / c.refreshHz, true);

        EXPECT_TRUE (clock.hasTakenOver());
        EXPECT_FALSE (displays.isTimerRunning() || readouts.isTimerRunning() || fileRow.isTimerRunning());
        EXPECT_NEAR (displays.ticks, c.expected30, 1);
        EXPECT_NEAR (readouts.ticks, c.expected15, 1);
        EXPECT_NEAR (fileRow.ticks, c.expected10, 1);

        // Hidden for a second: nothing.
        const auto before = displays.ticks + readouts.ticks + fileRow.ticks;
        for (int i = 0; i < refreshes; ++i)
            clock.refresh (start + 1.0 + i / c.refreshHz, false);
        EXPECT_EQ (displays.ticks + readouts.ticks + fileRow.ticks, before);

        // Shown again after a further stall of half a second: one tick each.
        clock.refresh (start + 2.5, true);
        EXPECT_EQ (displays.ticks + readouts.ticks + fileRow.ticks, before + 3);
    }
}
} // namespace
