/*
 * Turns a learned linear peak into a gain: a peak of 0.5 is about -6 dB, so a -1 dB ceiling asks
 * for about +5 dB.
 */
#include "engine/OutputGainAssistant.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace OutputGainAssistant
{
float recommendationDb (float learnedPeak, bool ceilingOn, float ceilingDb) noexcept
{
    const auto targetDb = ceilingOn ? ceilingDb : 0.0f;
    return juce::jlimit (-largestRecommendationDb, largestRecommendationDb,
                         targetDb - juce::Decibels::gainToDecibels (learnedPeak));
}
} // namespace OutputGainAssistant
