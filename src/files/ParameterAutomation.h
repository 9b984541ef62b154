#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Parameters that move during a render, from "--automate ID=T:V[,T:V...]":
// times in seconds from the start of the input, strictly increasing, values
// as --set takes them. A float moves in a straight line (in its own units)
// from one point to the next; a choice or a switch steps at its point's time.
// Before its first point a parameter holds that point's value, after its
// last the last one's, as an automation lane in a host does.
class ParameterAutomation
{
public:
    // Adds one parameter's points; fails naming what is wrong (an unknown
    // identifier, a value the parameter cannot take, times out of order, a
    // parameter given twice).
    juce::Result add (juce::AudioProcessor& processor, const juce::String& text);

    bool isEmpty() const noexcept { return lanes.empty(); }

    // Sets every automated parameter to its value at this time, notifying the
    // processor as a host would. Called at the start of each block.
    void applyAt (double seconds);

private:
    struct Point
    {
        double seconds;
        float normalised;
    };

    struct Lane
    {
        juce::RangedAudioParameter* parameter;
        bool stepped;
        std::vector<Point> points;
        float lastApplied = -1.0f; // none yet: normalised values are 0 to 1
        float valueAt (double seconds) const;
    };

    std::vector<Lane> lanes;
};
