/*
 * Multiplies a block by a smoothed gain and measures the result, for at most two channels. Both
 * public functions go through apply and differ in the guard run on each product and in the extra
 * channels that can take the same gains. While the gain ramps, apply works in short runs of stored
 * gains; once the ramp has ended it finishes the block with a single factor.
 */
#include "engine/dsp/GainStage.h"

namespace GainStage
{
namespace
{
template <typename Guard>
void apply (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, Smoother& gain,
            std::array<LevelStatistics, 2>& levels, BlockMeasures::MeasureFunction measure, Guard&& guard,
            float* const* alongside = nullptr) noexcept
{
    // Ramps are read into a short run of gains first, so the per-channel
    // loops stay simple enough to vectorise.
    constexpr int runLength = 256;
    float gains[runLength];
    // Capped at the two entries of levels, so channels beyond those are left untouched.
    const auto channels = std::min (numChannels, static_cast<int> (levels.size()));

    for (int start = 0; start < numSamples;)
    {
        const auto length = std::min (runLength, numSamples - start);

        // Tested again before each run. With 300 ramp steps left in a block of 1000, two runs of
        // 256 are read from the smoother, the second reaching the target after 44 steps, and the
        // last 488 samples take the fixed factor.
        if (gain.isSmoothing())
        {
            // The smoother moves on with each read, so it is read once per sample index, outside
            // the channel loop. Reading it per channel would give the channels different gains and
            // end the ramp early.
            for (int i = 0; i < length; ++i)
                gains[i] = gain.getNextValue();

            for (int channel = 0; channel < channels; ++channel)
            {
                auto* x = buffer.getWritePointer (channel, start);

                for (int i = 0; i < length; ++i)
                    x[i] = guard (x[i] * gains[i]);

                // Measured after the guard, so a replaced sample counts as 0 in the levels.
                measure (x, length, levels[static_cast<size_t> (channel)]);

                if (alongside != nullptr)
                    for (int i = 0; i < length; ++i)
                        alongside[channel][start + i] *= gains[i];
            }

            start += length;
            continue;
        }

        // No ramp: one factor for the rest of the block.
        const auto factor = gain.getTargetValue();
        const auto rest = numSamples - start;

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* x = buffer.getWritePointer (channel, start);

            for (int i = 0; i < rest; ++i)
                x[i] = guard (x[i] * factor);

            measure (x, rest, levels[static_cast<size_t> (channel)]);

            if (alongside != nullptr)
                for (int i = 0; i < rest; ++i)
                    alongside[channel][start + i] *= factor;
        }

        break;
    }
}
} // namespace

void applyInputGain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, Smoother& gain,
                     std::array<LevelStatistics, 2>& levels, BlockMeasures::MeasureFunction measure) noexcept
{
    // The comparison is false for a NaN, which therefore becomes 0 just like an infinity. The
    // guard sees the product, so a sample that only the gain pushes past the limit is caught too.
    apply (buffer, numChannels, numSamples, gain, levels, measure,
           [] (float x) { return std::abs (x) <= largestInputMagnitude ? x : 0.0f; });
}

void applyOutputGain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, Smoother& gain,
                      std::array<LevelStatistics, 2>& levels, BlockMeasures::MeasureFunction measure,
                      float* const* alongside) noexcept
{
    apply (
        buffer, numChannels, numSamples, gain, levels, measure, [] (float x) { return x; }, alongside);
}
} // namespace GainStage
