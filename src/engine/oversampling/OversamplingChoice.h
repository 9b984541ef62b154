#pragma once

#include "shared/ParameterChoices.h"

struct TarveloParameters;

// The settings the oversampler is built from, with the factor chosen for
// real-time playback or for offline rendering.
struct OversamplingChoice
{
    OversamplingFactor factor = OversamplingFactor::x16;
    FilterType filterType = FilterType::linearPhase;
    float filterCutoff = 100.0f; // percent
    FilterSteepness filterSteepness = FilterSteepness::normal;

    static OversamplingChoice read (const TarveloParameters& parameters, bool nonRealtime) noexcept;

    // What was built before anything was: equal to no choice.
    static OversamplingChoice none() noexcept;

    // The same choice with the factor and the steepness within their ranges.
    OversamplingChoice clamped() const noexcept;

    // The number of 2x stages: 0 for x1 to 6 for x64 (-1 for none()).
    int numStages() const noexcept { return static_cast<int> (factor); }

    // True when both build the same filters: same factor, filter type and
    // steepness, and a cut-off approximately equal.
    bool buildsTheSameAs (const OversamplingChoice& other) const noexcept;

    // True when both differ at most in the cut-off: the latency they report
    // is the same (see OversampledClipper::steadyLatencyFor).
    bool reportsTheSameLatencyAs (const OversamplingChoice& other) const noexcept;
};
