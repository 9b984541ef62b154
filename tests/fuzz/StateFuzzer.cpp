#include "FuzzTarget.h"
#include "engine/TarveloAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Restores whatever bytes it is given as a saved state. Whatever the bytes,
// every parameter ends up finite and in range, saving and restoring again
// gives the same bytes, and the processor then runs a block with finite
// output.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Fixture
{
    Fixture()
    {
        setenv ("DISPLAY", ":tarvelo-fuzz-needs-no-display", 1);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TarveloAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::MemoryBlock initialState;
};

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

juce::MemoryBlock saved (TarveloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: shutting the framework down from a static destructor
    // at exit frees its singletons twice.
    static auto& fixture = *new Fixture();
    auto& processor = fixture.processor;

    if (fixture.initialState.isEmpty())
        fixture.initialState = saved (processor);

    processor.setStateInformation (data, static_cast<int> (size));

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "a parameter left its range");
    }

    const auto once = saved (processor);
    processor.setStateInformation (once.getData(), static_cast<int> (once.getSize()));
    require (saved (processor) == once, "saving a restored state changed its bytes");

    for (int channel = 0; channel < fixture.buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            fixture.buffer.setSample (channel, i, 1.5f * std::sin (0.05f * static_cast<float> (i + channel)));

    processor.processBlock (fixture.buffer, fixture.midi);

    for (int channel = 0; channel < fixture.buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            require (std::isfinite (fixture.buffer.getSample (channel, i)), "non-finite output");

    // The next input starts from the defaults, not from what this one left.
    processor.setStateInformation (fixture.initialState.getData(), static_cast<int> (fixture.initialState.getSize()));
    return 0;
}
