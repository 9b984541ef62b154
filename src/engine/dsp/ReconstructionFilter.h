#pragma once

#include <cstddef>
#include <vector>

// The signal between samples as a converter reconstructs it: the samples
// interpolated `phases` times by a Kaiser-windowed sinc `taps` samples long,
// cut off at half the sample rate. The window is chosen for a stop band
// stopbandDb down; how wide the transition around half the sample rate is
// follows from the length: about (stopbandDb - 8) / (14.36 * taps) of the
// sample rate.
//
// Each phase is its own taps-long filter, applied to the newest taps samples
// newest first. Phase p gives the point p / phases of the way from the sample
// taps / 2 back from the newest towards the next newer one; phase 0 is that
// sample itself, exactly.
class ReconstructionFilter
{
public:
    static constexpr int maxPhases = 64;

    // phases at most maxPhases; taps even. Allocates.
    ReconstructionFilter (int phases, int taps, double stopbandDb);

    int getPhases() const noexcept { return phases; }
    int getTaps() const noexcept { return taps; }

    // The largest magnitude among the points of every phase for the newest
    // getTaps() samples, newest first.
    float largestPoint (const float* newestFirst) const noexcept;

    // Coefficient k (k samples back from the newest) of phase p.
    float coefficient (int phase, int k) const noexcept
    {
        return coefficients[static_cast<std::size_t> (k * phases + phase)];
    }

private:
    int phases, taps;

    // Tap by tap, the phases side by side: the phases' sums then run in
    // parallel, and vectorise.
    std::vector<float> coefficients;
};
