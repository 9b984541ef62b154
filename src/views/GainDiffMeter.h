#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#include "views/ShownValues.h"

// A small horizontal meter of how much the clip stage lowers the signal: the
// peak reduction as a green bar over the RMS reduction as a red one, both to
// 24 dB full scale, with the larger of the two as a readout.
class GainDiffMeter : public juce::Component,
                      public juce::Timer
{
public:
    // Both values are in dB and never negative; they must outlive the meter.
    GainDiffMeter (const std::atomic<float>* peakReductionDb, const std::atomic<float>* rmsReductionDb);
    ~GainDiffMeter() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // How often the timer found something new to show and asked for a
    // repaint; a display whose values stand still asks for none.
    int getRepaintsAsked() const noexcept { return repaintsAsked; }

    // The readout for a peak and an RMS reduction, e.g. "4.0 dB".
    static juce::String formatReadout (float peakReductionDb, float rmsReductionDb);

    static constexpr float fullScaleDb = 24.0f;

private:
    struct Layout
    {
        juce::Rectangle<int> label, readout;
        juce::Rectangle<float> topBar, bottomBar;
    };
    Layout layout() const noexcept;
    static float litWidth (juce::Rectangle<float> bar, float reductionDb) noexcept;

    const std::atomic<float>* peakReduction;
    const std::atomic<float>* rmsReduction;
    ShownValues<2> shown;
    ShownValues<2>::Values valuesShown { 0.0f, 0.0f };
    juce::String readoutShown;
    int repaintsAsked = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainDiffMeter)
};
