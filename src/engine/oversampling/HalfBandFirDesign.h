#pragma once

#include <array>

// The equiripple half-band lowpass the framework's designer gives for a
// transition width and a stop-band level: the same closed-form design with
// the same arithmetic in the same order, so the same coefficients to the bit,
// but in fixed storage, so that designing a stage allocates nothing.
namespace HalfBandFirDesign
{
// The design's n (there are 4n + 3 coefficients). x64 "Steep" at 100 %
// cut-off, the narrowest transition with the deepest stop band the factory
// asks for, needs 35.
inline constexpr int largestN = 64;
inline constexpr int maxCoefficients = 4 * largestN + 3;

struct Coefficients
{
    std::array<float, maxCoefficients> values {};
    int count = 0;
};

// The n the design for these values has (possibly outside 1 to largestN).
// Cheap and allocates nothing.
int orderFor (float normalisedTransitionWidth, float amplitudeDb) noexcept;

// False, with nothing designed, when the design needs an n outside 1 to
// largestN.
bool design (float normalisedTransitionWidth, float amplitudeDb, Coefficients& result) noexcept;
} // namespace HalfBandFirDesign
