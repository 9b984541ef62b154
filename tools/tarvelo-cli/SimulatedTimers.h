#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Runs the timers of a component tree on a clock of its own, with no message
// loop: advancing the clock calls each timer once for every interval that has
// passed, in time order, as the message loop would in real time. Only the
// timers running when it is built take part.
class SimulatedTimers
{
public:
    explicit SimulatedTimers (juce::Component& root);

    void advance (double milliseconds);

    size_t size() const noexcept { return timers.size(); }

private:
    struct Scheduled
    {
        juce::Timer* timer;
        double dueMs;
    };

    void collect (juce::Component& component);

    std::vector<Scheduled> timers;
    double nowMs = 0.0;
};
