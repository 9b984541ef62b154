#include <gtest/gtest.h>

#include "files/InputAudioFile.h"
#include "support/AudioFileFixtures.h"

#include <cstring>
#include <sys/stat.h>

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

// A RIFF file, or with container "RF64" a file whose sizes stand in a
// leading ds64 chunk: the data chunk's size there is its last chunk's body.
juce::MemoryBlock riff (const std::vector<Chunk>& chunks, const char* container = "RIFF")
{
    const auto rf64 = juce::String (container) == "RF64";
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    if (rf64)
    {
        const auto bodySize = [&chunks] {
            juce::int64 size = 4 + 8 + 28;
            for (const auto& chunk : chunks)
                size += 8 + static_cast<juce::int64> (chunk.body.getSize());
            return size;
        }();
        body.write ("ds64", 4);
        body.writeInt (28);
        body.writeInt64 (bodySize);
        body.writeInt64 (static_cast<juce::int64> (chunks.back().body.getSize()));
        body.writeInt64 (0);
        body.writeInt (0);
    }

    for (const auto& chunk : chunks)
    {
        body.write (chunk.name, 4);
        body.writeInt (static_cast<int> (chunk.claimedSize));
        body.write (chunk.body.getData(), chunk.body.getSize());
    }

    juce::MemoryOutputStream file;
    file.write (container, 4);
    file.writeInt (rf64 ? -1 : static_cast<int> (body.getDataSize()));
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

juce::MemoryBlock followedBy (juce::MemoryBlock file, const juce::MemoryBlock& extra)
{
    file.append (extra.getData(), extra.getSize());
    return file;
}

// An ID3v1 tag as some tools append to any file: "TAG" and 125 bytes of text.
juce::MemoryBlock id3Tag()
{
    juce::MemoryBlock tag (128, true);
    tag.copyFrom ("TAGA title that reads as a chunk size", 0, 37);
    return tag;
}

juce::MemoryBlock wavFormat (int tag = 1, int channels = 1, int bits = 16)
{
    const auto bytesPerFrame = channels * bits / 8;
    juce::MemoryOutputStream fmt;
    fmt.writeShort (static_cast<short> (tag)); // 1 PCM, 3 float
    fmt.writeShort (static_cast<short> (channels));
    fmt.writeInt (44100);
    fmt.writeInt (static_cast<int> (44100u * static_cast<juce::uint32> (bytesPerFrame))); // wraps for 65535 channels, as a damaged header may
    fmt.writeShort (static_cast<short> (bytesPerFrame));
    fmt.writeShort (static_cast<short> (bits));
    return fmt.getMemoryBlock();
}

// Nothing but chunks with no name and no body: eight zero bytes each.
juce::MemoryBlock emptyChunks (int count)
{
    return juce::MemoryBlock (static_cast<size_t> (count) * 8, true);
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

// A chunk claiming more than the file holds is refused up front; a recording
// cut short opens and ends where its samples end; what cannot be read is
// refused with the reason.
TEST (InputAudioFile, ChecksTheChunksAgainstTheFile)
{
    AudioFileFixtures::TemporaryFolder folder;

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* refusal; // the end of the message, or null when the file opens
        juce::int64 length = 4;
    };
    const auto damaged = ": its header is damaged";
    const Case cases[] {
        { "plain WAV", riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), nullptr },
        { "WAV cut short inside its data",
          riff ({ { "fmt ", 16, wavFormat() }, { "data", 1000000, samples (4) } }), nullptr },
        { "cue chunk claiming 512 MiB",
          riff ({ { "cue ", 0x20000000, samples (4) }, { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), damaged },
        { "smpl chunk after the data running past the end",
          riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) }, { "smpl", 100000, samples (8) } }), damaged },
        { "WAV cut short inside a sample",
          riff ({ { "fmt ", 16, wavFormat() }, { "data", 1000000, juce::MemoryBlock (7, true) } }), nullptr, 3 },
        { "ID3v1 tag after the RIFF chunk",
          followedBy (riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), id3Tag()), nullptr },
        { "ID3v1 tag counted inside the RIFF chunk", [] {
             auto bytes = followedBy (riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), id3Tag());
             const auto riffSize = static_cast<juce::uint32> (bytes.getSize() - 8);
             for (int i = 0; i < 4; ++i)
                 bytes[static_cast<size_t> (4 + i)] = static_cast<char> ((riffSize >> (8 * i)) & 0xff);
             return bytes;
         }(),
          nullptr },
        { "RF64 with its sizes in ds64", riff ({ { "fmt ", 16, wavFormat() }, { "data", 0xffffffff, samples (4) } }, "RF64"), nullptr },
        { "RF64 without a ds64 chunk", [] {
             auto bytes = riff ({ { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } });
             bytes.copyFrom ("RF64", 0, 4);
             return bytes;
         }(),
          ": its RF64 header has no ds64 chunk" },
        { "70,000 empty chunks before the format", riff ({ { "JUNK", 0, emptyChunks (70000) }, { "fmt ", 16, wavFormat() }, { "data", 8, samples (4) } }), ": its header is damaged (more than 65536 chunks)" },
        { "64-bit floating-point WAV", riff ({ { "fmt ", 16, wavFormat (3, 1, 64) }, { "data", 32, samples (16) } }), ": 64-bit floating-point WAV is not supported; 32-bit floating-point is" },
        { "65535 channels", riff ({ { "fmt ", 16, wavFormat (1, 65535, 16) }, { "data", 8, samples (4) } }), ": it has 65535 channels; only mono and stereo files can be rendered" },
        { "plain AIFF", aiffWithChunk (nullptr, 0), nullptr },
        { "AIFF with a comment chunk", aiffWithChunk ("COMT", 8), nullptr },
        { "AIFF comment chunk past the end", aiffWithChunk ("COMT", 0x10000000), damaged },
        { "AIFF claiming 30836 bits per sample", withBitsPerSample (aiffWithChunk (nullptr, 0), 30836), ": its samples are 30836-bit integers; 1 to 32 bits can be read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto isAiff = c.bytes.getSize() >= 4 && std::memcmp (c.bytes.getData(), "FORM", 4) == 0;
        const auto file = folder.file (isAiff ? "input.aiff" : "input.wav");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        std::unique_ptr<juce::AudioFormatReader> reader;
        const auto result = InputAudioFile::open (file, reader);

        EXPECT_EQ (result.wasOk(), c.refusal == nullptr) << result.getErrorMessage();
        EXPECT_EQ (reader != nullptr, c.refusal == nullptr);

        // As many samples as the file holds, whatever its header claims.
        if (reader != nullptr)
        {
            EXPECT_EQ (reader->lengthInSamples, c.length);
        }

        if (c.refusal != nullptr)
        {
            EXPECT_TRUE (result.getErrorMessage().endsWith (c.refusal)) << result.getErrorMessage();
        }
    }
}

TEST (InputAudioFile, SaysWhyAFileCannotBeOpened)
{
    AudioFileFixtures::TemporaryFolder folder;
    std::unique_ptr<juce::AudioFormatReader> reader;

    const auto locked = folder.file ("locked.wav");
    ASSERT_TRUE (locked.replaceWithData ("RIFF", 4));
    ASSERT_TRUE (locked.setReadOnly (true));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    // The superuser reads any file: nothing to see there.
    if (juce::FileInputStream (locked).openedOk())
        GTEST_SKIP() << "permissions do not apply to this user";

    const auto result = InputAudioFile::open (locked, reader);
    EXPECT_TRUE (result.getErrorMessage().endsWith (": Permission denied")) << result.getErrorMessage();
}
