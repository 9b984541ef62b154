#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "shared/ChannelLevels.h"
#include "views/ShownValues.h"

struct TarveloParameters;

// The clipper's static transfer curve, output dB against input dB over -24 to
// 0 dB, computed from the current parameters with the audio chain's own clip
// and ceiling functions, with the clip-level marker and a live dot at the
// current input and output peaks.
class TransferCurveView : public juce::Component,
                          public juce::Timer
{
public:
    // inputLevels and outputLevels each point at two consecutive records
    // (channel 0, channel 1); only their peaks are read.
    TransferCurveView (const TarveloParameters& parameters,
                       const ChannelLevels* inputLevels,
                       const ChannelLevels* outputLevels);
    ~TransferCurveView() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // How often the timer found something new to show and asked for a
    // repaint; a display whose values stand still asks for none.
    int getRepaintsAsked() const noexcept { return repaintsAsked; }

    // The marker's label for a clip level in dB, e.g. "-6.0".
    static juce::String formatClipLevel (float clipLevelDb);

    static constexpr float rangeDb = 24.0f;
    static constexpr int curvePoints = 201;
    static constexpr float liveDotThresholdDb = -23.0f;

private:
    const TarveloParameters& parameters;
    const ChannelLevels* inputLevels;
    const ChannelLevels* outputLevels;
    ShownValues<7> shown;
    int repaintsAsked = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferCurveView)
};
