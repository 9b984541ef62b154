#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

// Runs a window's display timers from the window's own refresh once it has
// one. The framework wakes the message thread for every refresh of a window
// anyway; a timer of a display's own wakes it again, several times a second
// even when nothing on screen moves. So at the first refresh the timers
// given are stopped, and from then on each one's callback is called from the
// refresh at the rate it ran at (never more than once per refresh), where
// what it asks to repaint goes out at once. Nothing is called while the
// window is hidden or minimised. Out of a window (tests, snapshots, benches)
// the timers run as they always did.
class DisplayClock
{
public:
    // The timers must be running, and outlive the clock; owner is the
    // component whose window's refresh drives them.
    DisplayClock (juce::Component& owner, std::initializer_list<juce::Timer*> timers);

    // One refresh of the window at nowSeconds (a steady clock), shown or not.
    void refresh (double nowSeconds, bool shown);

    bool hasTakenOver() const noexcept { return takenOver; }

private:
    struct Driven
    {
        juce::Timer* timer;
        double intervalSeconds;
        double dueSeconds;
    };

    void takeOver (double nowSeconds);
    bool isShownAt (double nowSeconds);

    juce::Component& owner;
    std::vector<Driven> driven;
    bool takenOver = false;
    bool shown = false;
    double shownCheckedSeconds = 0.0;
    juce::VBlankAttachment attachment;
};
