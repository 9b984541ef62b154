#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Saved states that are damaged, foreign or made to harm the XML parser:
// every reader of a saved state must refuse each of them and change nothing.
namespace HostileStates
{
struct Case
{
    juce::String what;
    juce::MemoryBlock bytes;
    int size;          // what a host says the block holds
    bool null = false; // a null pointer with that size

    const void* data() const noexcept { return null ? nullptr : bytes.getData(); }
};

// XML text in the binary wrapper a host stores, as if some other program had
// written it.
juce::MemoryBlock binaryState (const juce::String& xmlText);

// The cases, some made from good, a state the processor saved.
std::vector<Case> all (const juce::MemoryBlock& good);
} // namespace HostileStates
