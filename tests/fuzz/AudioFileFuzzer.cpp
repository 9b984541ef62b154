#include "FuzzTarget.h"
#include "engine/TarveloAudioProcessor.h"
#include "files/InputAudioFile.h"
#include "files/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Hands whatever bytes it is given to the renderer as an input file: opened
// the way tarvelo-cli opens its input, then read and rendered block by block.
// A file either fails with a message or renders; the output is finite.
namespace
{
// A damaged header may claim billions of samples; the start is enough.
constexpr juce::int64 maxRenderedSamples = 4096;

struct Fixture
{
    Fixture()
    {
        setenv ("DISPLAY", ":tarvelo-fuzz-needs-no-display", 1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::String name = "tarvelo-fuzz-" + juce::String (static_cast<int> (getpid()));
};

// The reader is chosen by the content; the extension only counts for content
// that matches no format, so such input takes each extension in turn.
const char* extensionFor (const std::uint8_t* data, std::size_t size)
{
    const auto startsWith = [data, size] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };

    if (startsWith ("RIFF") || startsWith ("RF64"))
        return ".wav";

    if (startsWith ("FORM"))
        return ".aiff";

    if (startsWith ("fLaC"))
        return ".flac";

    if (startsWith ("OggS"))
        return ".ogg";

    static const char* const all[] { ".wav", ".aiff", ".flac", ".ogg" };
    return all[size % 4];
}

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "audio file fuzzer: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: shutting the framework down from a static destructor
    // at exit frees its singletons twice.
    static auto& fixture = *new Fixture();

    const auto input = fixture.folder.getChildFile (fixture.name + extensionFor (data, size));

    if (! input.replaceWithData (data, size))
        return 0;

    std::unique_ptr<juce::AudioFormatReader> reader;
    const auto opened = InputAudioFile::open (input, reader);
    input.deleteFile(); // the reader keeps the file open

    if (opened.failed())
    {
        require (reader == nullptr, "a failed open left a reader");
        return 0;
    }

    juce::AudioSubsectionReader start (reader.get(), 0, std::min (reader->lengthInSamples, maxRenderedSamples), false);

    auto output = std::make_unique<juce::MemoryOutputStream>();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (output.get(), 48000.0, reader->numChannels, 32, {}, 0));
    require (writer != nullptr, "no writer");
    output.release(); // the writer owns it now

    TarveloAudioProcessor processor;
    Renderer::Options options;
    options.blockSize = 512;
    options.realtime = true;
    Renderer renderer (processor, options);
    RenderReport report;
    std::atomic<bool> cancelled { false };

    if (renderer.render (start, *writer, report, cancelled, {}).failed())
        return 0;

    require (std::isfinite (report.outputPeak) && std::isfinite (report.outputRms), "non-finite output");

    return 0;
}
