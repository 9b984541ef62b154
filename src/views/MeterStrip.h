#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "shared/ChannelLevels.h"
#include "views/OpaqueArea.h"
#include "views/ShownValues.h"

// A vertical two-channel level meter with peak zones, peak-hold lines, a dB
// scale and the held maxima of the processor's level records as readouts. A
// click on a readout row resets those maxima.
class MeterStrip : public juce::Component,
                   public juce::Timer
{
public:
    // levels points at two consecutive records, channel 0 then channel 1; they
    // must outlive the strip.
    MeterStrip (ChannelLevels* levels, const juce::String& title);
    ~MeterStrip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Advances the hold lines; the 30 Hz timer calls it.
    void timerCallback() override;

    float getPeakHoldDb (int channel) const noexcept { return peakHoldDb[channel]; }

    // How often the timer found something new to show and asked for a
    // repaint; a display whose values stand still asks for none.
    int getRepaintsAsked() const noexcept { return repaintsAsked; }

    // The readout text for a held linear level, e.g. "-3.25" or "-100.00".
    static juce::String formatReadout (float linearGain);

    static constexpr float scaleTopDb = 24.0f;
    static constexpr float scaleBottomDb = -96.0f;

private:
    struct Layout
    {
        juce::Rectangle<int> inner, peakRow, rmsRow, titleRow, scaleColumn;
        juce::Rectangle<float> leftBar, rightBar;
        juce::Rectangle<int> barsBounds; // the bars with their hold lines, and a pixel round them
    };
    Layout layout() const noexcept;
    using BarValues = std::array<float, 4>;   // peak 0, peak 1, RMS 0, RMS 1 (gains)
    using ShownBars = ShownValues<6>::Values; // those, then the hold lines in dB
    void repaintMovedRows (const ShownBars& previous, const ShownBars& now);
    // The bars over the panel's colour: all of barsBounds.
    void paintBars (juce::Graphics&);
    void drawChannelBar (juce::Graphics&, juce::Rectangle<float> bar, float peakDb, float rmsDb, float holdDb);
    void drawChannelLabel (juce::Graphics&, juce::Rectangle<float> bar, const juce::String& text, float peakDb);

    ChannelLevels* levels;
    juce::String title;
    float peakHoldDb[2] { -100.0f, -100.0f };
    float holdSecondsLeft[2] { 0.0f, 0.0f };
    juce::Rectangle<int> maxPeakArea;
    juce::Rectangle<int> maxRmsArea;
    ShownValues<6> shownBars; // peak and RMS per channel, the hold lines
    ShownBars barsShown { 0.0f, 0.0f, 0.0f, 0.0f, -100.0f, -100.0f };
    ShownValues<2> shownReadouts; // the held maxima
    int repaintsAsked = 0;
    OpaqueArea bars { [this] (juce::Graphics& g) { paintBars (g); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterStrip)
};
