#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "shared/ChannelLevels.h"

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

    // The marker's label for a clip level in dB, e.g. "-6.0".
    static juce::String formatClipLevel (float clipLevelDb);

    static constexpr float rangeDb = 24.0f;
    static constexpr int curvePoints = 201;
    static constexpr float liveDotThresholdDb = -23.0f;

private:
    const TarveloParameters& parameters;
    const ChannelLevels* inputLevels;
    const ChannelLevels* outputLevels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferCurveView)
};
