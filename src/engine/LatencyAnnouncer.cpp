/*
 * Passes a latency between threads through one atomic, which a 50 ms timer compares with the
 * processor's own figure.
 */
#include "engine/LatencyAnnouncer.h"

LatencyAnnouncer::LatencyAnnouncer (juce::AudioProcessor& processorToAnnounce) : processor (processorToAnnounce)
{
    // Without a message loop (a renderer, a test) the owner calls announce.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (50);
}

LatencyAnnouncer::~LatencyAnnouncer()
{
    stopTimer();
}

void LatencyAnnouncer::publishAndAnnounce (int latencySamples)
{
    // Published first, so that a later announce finds this value and does not bring back an older
    // one.
    publish (latencySamples);
    processor.setLatencySamples (latencySamples);
}

void LatencyAnnouncer::announce()
{
    const auto latency = published.load (std::memory_order_acquire);

    if (processor.getLatencySamples() != latency)
        processor.setLatencySamples (latency);
}
