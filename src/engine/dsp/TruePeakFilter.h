#pragma once

// The interpolating filter ITU-R BS.1770-4 Annex 2 takes a true peak with:
// order 48, four phases, each applied to the newest sample first. Phase k
// gives the point k/4 of the way between the samples 6 and 5 back from the
// newest, so a run of them finds the peaks a converter plays between samples.
namespace TruePeakFilter
{
inline constexpr int phases = 4;
inline constexpr int tapsPerPhase = 12;

// How many samples back from the newest the interpolated points sit: between
// this one and the next newer.
inline constexpr int pointsBehindNewest = 6;

inline constexpr double coefficients[phases][tapsPerPhase] {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
      0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
      0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 }
};

// The largest magnitude among the four interpolated points of the newest
// tapsPerPhase samples, newest first.
template <typename Sample>
double largestPoint (const Sample* newestFirst) noexcept
{
    double largest = 0.0;

    for (const auto& phase : coefficients)
    {
        double y = 0.0;

        for (int k = 0; k < tapsPerPhase; ++k)
            y += phase[k] * static_cast<double> (newestFirst[k]);

        largest = y > largest ? y : (-y > largest ? -y : largest);
    }

    return largest;
}
} // namespace TruePeakFilter
