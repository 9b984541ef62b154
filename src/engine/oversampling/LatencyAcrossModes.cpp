/*
 * Caches one delay per mode and works it out again when that mode's choice gives a different
 * latency. update should follow OversampledClipper's first prepare, or the lookup may have to
 * build its whole table of filter designs on the spot.
 */
#include "engine/oversampling/LatencyAcrossModes.h"

#include "engine/oversampling/OversampledClipper.h"

bool LatencyAcrossModes::isCurrent (const OversamplingChoice& realtimeChoice,
                                    const OversamplingChoice& offlineChoice) const noexcept
{
    return realtime.choice.reportsTheSameLatencyAs (realtimeChoice) && offline.choice.reportsTheSameLatencyAs (offlineChoice);
}

void LatencyAcrossModes::update (const OversamplingChoice& realtimeChoice, const OversamplingChoice& offlineChoice,
                                 const OversampledClipper& clipper) noexcept
{
    measure (realtime, realtimeChoice, clipper);
    measure (offline, offlineChoice, clipper);
}

int LatencyAcrossModes::getLatencySamples() const noexcept
{
    return juce::jmax (realtime.latency, offline.latency);
}

void LatencyAcrossModes::measure (Mode& mode, const OversamplingChoice& choice, const OversampledClipper& clipper) noexcept
{
    if (mode.choice.reportsTheSameLatencyAs (choice))
        return;

    // The built filters may match one mode, both or neither; the static lookup serves a mode they
    // don't match without rebuilding them.
    mode.latency = clipper.getBuiltChoice().reportsTheSameLatencyAs (choice) ? clipper.getSteadyLatencySamples()
                                                                             : OversampledClipper::steadyLatencyFor (choice);
    mode.choice = choice;
}
