#include <gtest/gtest.h>

#include "support/AudioFileFixtures.h"
#include "tarvelo-cli/InputAudioFile.h"

#include <cstring>

namespace
{
// Chunks of a WAV file, each given with the size its header claims, which
// need not be the bytes that follow.
struct Chunk
{
    const char* name;
    juce::uint32 claimedSize;
    juce::MemoryBlock body;
};

juce::MemoryBlock riff (const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    for (const auto& chunk : chunks)
    {
        body.write (chunk.name, 4);
        body.writeInt (static_cast<int> (chunk.claimedSize));
        body.write (chunk.body.getData(), chunk.body.getSize());
    }

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt (static_cast<int> (body.getDataSize()));
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

juce::MemoryBlock wavFormat()
{
    juce::MemoryOutputStream fmt;
    fmt.writeShort (1); // PCM
    fmt.writeShort (1); // mono
    fmt.writeInt (44100);
    fmt.writeInt (88200);
    fmt.writeShort (2);
    fmt.writeShort (16);
    return fmt.getMemoryBlock();
}

juce::MemoryBlock samples (int count)
{
    return juce::MemoryBlock (static_cast<size_t> (count) * 2, true);
}

// A short mono AIFF as the framework writes it, with a chunk put in front of
// its others that claims a size of its own choosing.
juce::MemoryBlock aiffWithChunk (const char* name, juce::uint32 claimedSize)
{
    juce::MemoryBlock written;
    {
        // The writer owns the stream and finishes the file when it goes.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (written, false), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> silence (1, 4);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 4);
    }
    juce::MemoryOutputStream file;

    if (name == nullptr)
    {
        file << written;
    }
    else
    {
        const auto* bytes = static_cast<const char*> (written.getData());
        file.write (bytes, 4);
        file.writeIntBigEndian (static_cast<int> (written.getSize() - 8 + 12));
        file.write (bytes + 8, 4);
        file.write (name, 4);
        file.writeIntBigEndian (static_cast<int> (claimedSize));
        file.writeInt64 (0);
        file.write (bytes + 12, written.getSize() - 12);
    }

    return file.getMemoryBlock();
}
// The same AIFF with its COMM chunk's sample size changed.
juce::MemoryBlock withBitsPerSample (juce::MemoryBlock aiff, int bits)
{
    constexpr size_t sampleSizeOffset = 12 + 8 + 2 + 4; // FORM header, COMM header, channels, frames
    auto* bytes = static_cast<unsigned char*> (aiff.getData());
    bytes[sampleSizeOffset] = static_cast<unsigned char> (bits >> 8);
    bytes[sampleSizeOffset + 1] = static_cast<unsigned char> (bits & 0xff);
    return aiff;
}
} // namespace

// The framework's readers load metadata chunks whole and walk every entry
// they claim; one claiming more than the file holds is refused up front
// instead of costing gigabytes and minutes. A recording cut short opens and
// ends where its samples end.
TEST (InputAudioFile, RefusesAChunkThatRunsPastTheEndButOpensACutShortRecording)
{
    AudioFileFixtures::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool opens;
        juce::int64 length = 4;
    };
    const Case cases[] {
        { "plain WAV", riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), true },
        { "WAV cut short inside its data",
          riff ({ { "fmt ", 16, wavFormat() }, { "data", 1000000, samples (4) } }), true },
        { "cue chunk claiming 512 MiB",
          riff ({ { "cue ", 0x20000000, samples (4) }, { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), false },
        { "smpl chunk after the data running past the end",
          riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) }, { "smpl", 100000, samples (8) } }), false },
        { "WAV cut short inside a sample",
          riff ({ { "fmt ", 16, wavFormat() }, { "data", 1000000, juce::MemoryBlock (7, true) } }), true, 3 },
        { "plain AIFF", aiffWithChunk (nullptr, 0), true },
        { "AIFF with a comment chunk", aiffWithChunk ("COMT", 8), true },
        { "AIFF comment chunk past the end", aiffWithChunk ("COMT", 0x10000000), false },
        { "AIFF claiming 30836 bits per sample", withBitsPerSample (aiffWithChunk (nullptr, 0), 30836), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto isAiff = c.bytes.getSize() >= 4 && std::memcmp (c.bytes.getData(), "FORM", 4) == 0;
        const auto file = folder.file (isAiff ? "input.aiff" : "input.wav");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        std::unique_ptr<juce::AudioFormatReader> reader;
        const auto result = InputAudioFile::open (formats, file, reader);

        EXPECT_EQ (result.wasOk(), c.opens) << result.getErrorMessage();
        EXPECT_EQ (reader != nullptr, c.opens);

        // As many samples as the file holds, whatever its header claims.
        if (reader != nullptr)
        {
            EXPECT_EQ (reader->lengthInSamples, c.length);
        }

        if (! c.opens)
        {
            EXPECT_TRUE (result.getErrorMessage().endsWith (": its header is damaged"));
        }
    }
}
