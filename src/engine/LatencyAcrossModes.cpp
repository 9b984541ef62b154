/*
 * Remembers a latency for the realtime choice and one for the offline choice and reports the
 * larger, so the figure does not depend on which mode is running. A mode is measured again only
 * when its choice would build different filters.
 */
#include "engine/LatencyAcrossModes.h"

#include "engine/OversampledClipper.h"
#include "engine/TarveloParameters.h"

bool LatencyAcrossModes::isCurrent (const TarveloParameters& parameters) const noexcept
{
    return realtime.choice.buildsTheSameAs (OversamplingChoice::read (parameters, false))
           && offline.choice.buildsTheSameAs (OversamplingChoice::read (parameters, true));
}

void LatencyAcrossModes::update (const TarveloParameters& parameters, const OversampledClipper& clipper)
{
    measure (realtime, OversamplingChoice::read (parameters, false), clipper);
    measure (offline, OversamplingChoice::read (parameters, true), clipper);
}

int LatencyAcrossModes::getLatencySamples() const noexcept
{
    return juce::jmax (realtime.latency, offline.latency);
}

void LatencyAcrossModes::measure (Mode& mode, const OversamplingChoice& choice, const OversampledClipper& clipper)
{
    if (mode.choice.buildsTheSameAs (choice))
        return;

    // Filters already built for this choice give their latency directly; otherwise it is worked
    // out from the choice, leaving the clipper unchanged.
    mode.latency = clipper.isBuiltFor (choice) ? clipper.getFilterLatencySamples()
                                               : OversampledClipper::filterLatencyFor (choice);
    mode.choice = choice;
}
