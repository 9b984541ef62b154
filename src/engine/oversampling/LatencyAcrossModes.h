#pragma once

#include "engine/oversampling/OversamplingChoice.h"

class OversampledClipper;

// The latency a plug-in reports in either mode: the larger of the delays its
// real-time and its render oversampling give. Hosts set up their latency
// compensation while playing, and some tell a plug-in that they render
// offline only with the render's first blocks, too late for a new latency to
// take effect there (the LV2 free-wheeling port can only be read in run()).
// With the larger latency reported throughout, the mode can change under the
// host's compensation without moving the audio.
class LatencyAcrossModes
{
public:
    // True when both modes' settings give the latencies last measured (the
    // cut-off moves none). No allocation.
    bool isCurrent (const OversamplingChoice& realtimeChoice, const OversamplingChoice& offlineChoice) const noexcept;

    // Measures each mode's steady latency where its settings changed: from
    // clipper where it is built for them, else from that mode's filter
    // designs. No allocation.
    void update (const OversamplingChoice& realtimeChoice, const OversamplingChoice& offlineChoice,
                 const OversampledClipper& clipper) noexcept;

    // The larger of the two modes' delays.
    int getLatencySamples() const noexcept;

private:
    struct Mode
    {
        OversamplingChoice choice = OversamplingChoice::none();
        int latency = 0;
    };

    static void measure (Mode& mode, const OversamplingChoice& choice, const OversampledClipper& clipper) noexcept;

    Mode realtime, offline;
};
