#pragma once

#include <optional>
#include <vector>

// Every 100 ms sub-block's channel-weighted mean square that a LoudnessMeter
// measured, kept for the figures over a whole programme:
//  - integrated loudness (ITU-R BS.1770-4): 400 ms blocks every 100 ms (75 %
//    overlap), gated at -70 LUFS and then 10 LU below the loudness of the
//    blocks above -70;
//  - loudness range (EBU Tech 3342): the 3 s short-term loudness every
//    100 ms, gated at -70 LUFS and then 20 LU below the power mean of those
//    above -70; the range is their 95th percentile minus their 10th.
// It grows by one double per 100 ms (about 290 kB an hour), so it is for
// offline measurement, not for the audio thread.
class LoudnessHistory
{
public:
    void add (double subBlockMeanSquare) { subBlocks.push_back (subBlockMeanSquare); }
    void clear() noexcept { subBlocks.clear(); }

    int getNumSubBlocks() const noexcept { return static_cast<int> (subBlocks.size()); }

    // None when no 400 ms block passes the gates: silence, or less than
    // 400 ms measured.
    std::optional<double> getIntegratedLufs() const;

    // None when no short-term value passes the gates: silence, or less than
    // 3 s measured. A steady signal has a range of 0.
    std::optional<double> getLoudnessRangeLu() const;

private:
    // The mean square of every window of `width` consecutive sub-blocks.
    std::vector<double> windowMeans (int width) const;

    std::vector<double> subBlocks;
};
