/*
 * Tracks the loudest sample while learning is on and publishes the gain that would bring it to the
 * target. Comparing the switch with its state in the previous block finds the start of a
 * measurement. After learning ends, the last recommendation stays published.
 */
#include "engine/analysis/OutputGainAssistant.h"

void OutputGainAssistant::step (const juce::AudioBuffer<float>& buffer, int numSamples, bool learnOn, bool ceilingOn,
                                float ceilingDb) noexcept
{
    if (learnOn)
    {
        // Learn has just been switched on: a new measurement starts.
        if (! wasOn)
        {
            learnedPeak = 0.0f;
            withdraw();
        }

        learnedPeak = std::max (buffer.getMagnitude (0, numSamples), learnedPeak);

        // Until a sample other than zero arrives there is no level to aim from, and silence would
        // ask for the largest boost.
        if (learnedPeak > 0.0f)
            publish (recommendationFor (learnedPeak, ceilingOn, ceilingDb));
    }

    wasOn = learnOn;
}

void OutputGainAssistant::publish (float gainDb) noexcept
{
    recommendationDb.store (gainDb);
    recommended.store (true);
}

float OutputGainAssistant::recommendationFor (float peak, bool ceilingOn, float ceilingDb) noexcept
{
    const auto targetDb = ceilingOn ? ceilingDb : 0.0f;
    // A peak of 0.5 is about -6 dB, so a ceiling of -1 dB gives about +5 dB.
    return juce::jlimit (-largestRecommendationDb, largestRecommendationDb,
                         targetDb - juce::Decibels::gainToDecibels (peak));
}
