#pragma once

#include <atomic>

// One channel's level at one point of the chain, as linear gains. The audio
// thread stores peak and rms once per block and raises the held values; the
// displays read everything and reset the held values to 0.
struct ChannelLevels
{
    std::atomic<float> peak { 0.0f };
    std::atomic<float> rms { 0.0f };
    std::atomic<float> heldPeak { 0.0f };
    std::atomic<float> heldRms { 0.0f };
};

static_assert (std::atomic<float>::is_always_lock_free, "levels must be lock-free");
