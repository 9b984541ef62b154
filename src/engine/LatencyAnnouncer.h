#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Takes the latency the audio thread settles on to the host from the message
// thread. Telling the host goes through the framework's setLatencySamples,
// which calls its listeners under a lock, and the plug-in wrappers then post
// a message: neither may happen on the audio thread. A timer looks for a new
// latency 20 times a second, so a drag that changes it in every block
// restarts a host's compensation at most that often.
class LatencyAnnouncer : private juce::Timer
{
public:
    explicit LatencyAnnouncer (juce::AudioProcessor& processor);
    ~LatencyAnnouncer() override;

    // Audio thread: the latency of the filters just built. Allocates
    // nothing, takes no lock.
    void publish (int latencySamples) noexcept { published.store (latencySamples, std::memory_order_release); }

    // Where the processor may call setLatencySamples itself (when it is
    // prepared): publishes the latency and tells the host at once.
    void publishAndAnnounce (int latencySamples);

    // Message thread: tells the host the latency last published, if it is
    // not the one it has. The timer calls it; a renderer that drives the
    // processor itself calls it after every block.
    void announce();

private:
    void timerCallback() override { announce(); }

    juce::AudioProcessor& processor;
    std::atomic<int> published { 0 };
};
