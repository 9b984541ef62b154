#pragma once

struct TarveloParameters;

// The settings the oversampler is built from, with the factor chosen for
// real-time playback or for offline rendering.
struct OversamplingChoice
{
    int index = 0; // the number of 2x stages wanted, before clamping
    int filterType = 0;
    float filterCutoff = 100.0f;
    int filterSteepness = 1;

    static OversamplingChoice read (const TarveloParameters& parameters, bool nonRealtime) noexcept;

    // True when both build the same filters: same factor, filter type and
    // steepness, and a cut-off approximately equal.
    bool buildsTheSameAs (const OversamplingChoice& other) const noexcept;
};
