#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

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
    // Where the plot lies in the view; levels map onto it.
    juce::Rectangle<float> plotArea() const noexcept;
    // The pixels the live dot covers for these peaks, or nothing when it is hidden.
    juce::Rectangle<int> dotArea (const ShownValues<2>::Values& dot) const noexcept;
    ShownValues<2>::Values liveDot() const noexcept;
    // Makes the curve's and the marker's outlines again when what they depend on moved.
    void updateStrokes (juce::Rectangle<float> plot, float scale);
    // Everything but the panel and the live dot.
    void drawCurveAndScale (juce::Graphics&, juce::Rectangle<float> plot);

    const TarveloParameters& parameters;
    const ChannelLevels* inputLevels;
    const ChannelLevels* outputLevels;
    ShownValues<5> shownCurve;
    ShownValues<2> shownDot;
    juce::Rectangle<int> dotDrawnArea;
    int repaintsAsked = 0;

    // Kept from paint to paint so nothing is made anew while only the dot moves.
    const juce::Font tickFont;
    const juce::Font markerFont;
    std::array<juce::String, 5> tickLabels;
    ShownValues<10> strokesMadeFor;
    juce::Path curve, curveStroke, marker, dashedMarker, markerStroke;
    juce::String clipLevelLabel;
    juce::Image layer; // drawCurveAndScale's pixels over the panel's inside
    bool layerStale = true;
    bool keptAsImage = false; // the last paint copied the layer rather than drawing in place

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferCurveView)
};
