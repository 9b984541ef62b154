/*
 * Runs the allpass half-band filters over channels taken two at a time, with the direct and
 * delayed branches side by side in four-lane vectors. prepare() sizes the states for the channel
 * count, setDesign() replaces the coefficients and clears the states, and the two process calls
 * pick a kernel by chain length and carry the states from block to block. prepare() therefore has
 * to come before processing, with at least as many channels as will be processed.
 */
#include "engine/oversampling/HalfBandIirStage.h"

#include <juce_core/juce_core.h>

namespace
{
void snapToZero (float& x) noexcept
{
    // Written as a negated test so that NaN, for which both comparisons are false, is also set to
    // zero and does not stay in the recursion.
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0f;
}
} // namespace

bool HalfBandIirStage::design (float transitionWidth, float stopbandDb, Chains& chains, float& latency) noexcept
{
    HalfBandIirDesign::Design designed;

    if (! HalfBandIirDesign::design (transitionWidth, stopbandDb, designed))
        return false;

    latency = designed.latency;

    // The direct branch has as many sections as the delayed one, or one
    // more; a missing delayed section is a pass-through (coefficient 1).
    chains.numAlphas = designed.numDirect;

    for (int n = 0; n < designed.numDirect; ++n)
    {
        const auto direct = designed.direct[static_cast<size_t> (n)];
        const auto delayed = n < designed.numDelayed ? designed.delayed[static_cast<size_t> (n)] : 1.0f;
        // The direct and delayed values appear twice so that one array serves both channels of a
        // pair. A section (a + z^-2) / (1 + a z^-2) with a = 1 is exactly 1, hence the filler for
        // a missing one.
        chains.alphas[static_cast<size_t> (n)] = Lanes { direct, delayed, direct, delayed };
    }

    return true;
}

bool HalfBandIirStage::setDesign (const Design& wanted) noexcept
{
    Chains newUp, newDown;
    float upLatency = 0.0f, downLatency = 0.0f;

    if (! design (wanted.upTransitionWidth, wanted.upStopbandDb, newUp, upLatency)
        || ! design (wanted.downTransitionWidth, wanted.downStopbandDb, newDown, downLatency))
        return false;

    // Only the coefficients are copied: assigning the whole struct would also replace the states
    // that prepare() sized.
    up.alphas = newUp.alphas;
    up.numAlphas = newUp.numAlphas;
    down.alphas = newDown.alphas;
    down.numAlphas = newDown.numAlphas;
    latency = upLatency;
    latency += downLatency;
    reset();
    return true;
}

void HalfBandIirStage::Chains::clear() noexcept
{
    std::fill (states.begin(), states.end(), Lanes {});
}

void HalfBandIirStage::Chains::snapSmallStatesToZero() noexcept
{
    // Long silences leave the recursions decaying towards zero for ever;
    // values this small are set to zero once per block, as the framework's
    // oversampler does. Only the chains in use: the rest of each pair's room
    // stays zero.
    const auto pairs = static_cast<int> (states.size()) / maxLength;

    for (int pair = 0; pair < pairs; ++pair)
    {
        auto* chain = statesOf (pair);

        for (int n = 0; n < numAlphas; ++n)
        {
            // snapToZero() takes a float by reference, so the lanes are copied out and the vector
            // is put together again.
            float lanes[4] = { chain[n][0], chain[n][1], chain[n][2], chain[n][3] };

            for (auto& lane : lanes)
                snapToZero (lane);

            chain[n] = Lanes { lanes[0], lanes[1], lanes[2], lanes[3] };
        }
    }
}

void HalfBandIirStage::prepare (int numChannels, int)
{
    // Rounded up to whole pairs: 1 or 2 channels need one, 3 need two, and a count of 0 is treated
    // as 1.
    const auto pairs = static_cast<size_t> ((juce::jmax (1, numChannels) + 1) / 2);
    up.states.assign (pairs * maxLength, Lanes {});
    down.states.assign (pairs * maxLength, Lanes {});
    downDelays.assign (pairs, Lanes {});
}

void HalfBandIirStage::reset() noexcept
{
    up.clear();
    down.clear();
    std::fill (downDelays.begin(), downDelays.end(), Lanes {});
}

void HalfBandIirStage::processUp (const float* const* input, float* const* output, int channels,
                                  int numSamples) noexcept
{
    const auto run = HalfBandIirKernels::upFor (up.length());

    // Without a kernel for this length the loop does not run and the output is left unwritten.
    for (int left = 0, pair = 0; left < channels && run != nullptr; left += 2, ++pair)
    {
        // With an odd count the last channel is paired with itself: 3 channels run as (0, 1) and
        // (2, 2), and both halves of the last call read and write the same buffers.
        const auto right = juce::jmin (left + 1, channels - 1);
        run (up.alphas.data(), up.statesOf (pair), input[left], input[right], output[left], output[right], numSamples);
    }

    up.snapSmallStatesToZero();
}

void HalfBandIirStage::processDown (const float* const* input, float* const* output, int channels,
                                    int numSamples) noexcept
{
    const auto run = HalfBandIirKernels::downFor (down.length());

    for (int left = 0, pair = 0; left < channels && run != nullptr; left += 2, ++pair)
    {
        const auto right = juce::jmin (left + 1, channels - 1);
        // Going down, each pair also has a delay value that lasts between blocks. It is cleared by
        // reset() and is not among the states snapped below.
        run (down.alphas.data(), down.statesOf (pair), downDelays[static_cast<size_t> (pair)], input[left],
             input[right], output[left], output[right], numSamples);
    }

    down.snapSmallStatesToZero();
}
