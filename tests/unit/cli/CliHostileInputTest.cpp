#include "support/AudioFileFixtures.h"
#include "support/CliProgramRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// Files a careless or hostile user hands tarvelo-cli, each written here byte
// by byte: sample sizes, chunk orders and header sizes the common writers
// never make, chained Ogg streams, metadata that costs to parse, paths that
// are not regular files, rates the loudness meter cannot take. Each one ends
// in the audio the file holds or in a refusal that says why, promptly, with
// nothing left behind.
namespace
{
using namespace AudioFileFixtures;

// Every fixture here is small: a run of more than a few seconds is a fault.
CliProgramRun::Outcome runProgram (const juce::StringArray& arguments, int streams)
{
    return CliProgramRun::run (arguments, streams, 20000);
}

// The sine that every fixture holds, at amplitude 0.5 (-6 dBFS).
double sine (int frame, double sampleRate)
{
    return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * frame / sampleRate);
}

struct PcmLayout
{
    int bits = 16;
    int bytes = 2; // the container
    bool littleEndian = true;
    bool unsignedInteger = false;
    bool floatingPoint = false;
};

// Interleaved frames of the sine, mono, as the layout stores them:
// integers left-justified in their container.
juce::MemoryBlock sineSamples (int frames, double sampleRate, const PcmLayout& layout)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < frames; ++i)
    {
        juce::uint32 word = 0;

        if (layout.floatingPoint)
        {
            const auto value = static_cast<float> (sine (i, sampleRate));
            std::memcpy (&word, &value, 4);
        }
        else
        {
            const auto scale = std::ldexp (1.0, layout.bits - 1);
            const auto value = static_cast<juce::int64> (std::floor (sine (i, sampleRate) * scale));
            word = static_cast<juce::uint32> (value) << (8 * layout.bytes - layout.bits);

            if (layout.unsignedInteger)
                word ^= 1u << (8 * layout.bytes - 1);
        }

        for (int b = 0; b < layout.bytes; ++b)
            out.writeByte (static_cast<char> (word >> (8 * (layout.littleEndian ? b : layout.bytes - 1 - b))));
    }

    return out.getMemoryBlock();
}

// A chunk with the size it claims (its real size unless given).
juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, bool littleEndian, juce::int64 claimed = -1)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    const auto size = static_cast<int> (claimed >= 0 ? claimed : static_cast<juce::int64> (body.getSize()));
    littleEndian ? out.writeInt (size) : out.writeIntBigEndian (size);
    out << body;

    if ((body.getSize() & 1) != 0)
        out.writeByte (0);

    return out.getMemoryBlock();
}

// container "RIFF", "RF64" or "BW64"; RF64 and BW64 get a ds64 chunk with
// the real sizes.
juce::MemoryBlock wavFile (const std::vector<juce::MemoryBlock>& chunks, const char* container = "RIFF", juce::int64 riffSize = -1)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);

    for (const auto& c : chunks)
        body << c;

    juce::MemoryOutputStream out;
    out.write (container, 4);

    if (juce::String (container) == "RIFF")
    {
        out.writeInt (static_cast<int> (riffSize >= 0 ? riffSize : static_cast<juce::int64> (body.getDataSize())));
        out << body.getMemoryBlock();
    }
    else
    {
        // The data chunk is the last one: its size follows from the file's.
        const auto& data = chunks.back();
        out.writeInt (-1);
        out.write ("WAVE", 4);
        juce::MemoryOutputStream ds64;
        ds64.writeInt64 (static_cast<juce::int64> (body.getDataSize()) + 36);
        ds64.writeInt64 (static_cast<juce::int64> (data.getSize()) - 8);
        ds64.writeInt64 (0);
        ds64.writeInt (0);
        out << chunk ("ds64", ds64.getMemoryBlock(), true);
        out.write (static_cast<const char*> (body.getData()) + 4, body.getDataSize() - 4);
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock fmtChunk (int tag, int channels, int rate, int bits, int blockAlign)
{
    juce::MemoryOutputStream fmt;
    fmt.writeShort (static_cast<short> (tag));
    fmt.writeShort (static_cast<short> (channels));
    fmt.writeInt (rate);
    fmt.writeInt (rate * blockAlign);
    fmt.writeShort (static_cast<short> (blockAlign));
    fmt.writeShort (static_cast<short> (bits));
    return chunk ("fmt ", fmt.getMemoryBlock(), true);
}

// A mono WAV of the sine; the fixtures below take it apart.
juce::MemoryBlock monoWav (int frames, double rate, const PcmLayout& layout, int tag = 1)
{
    return wavFile ({ fmtChunk (tag, 1, static_cast<int> (rate), layout.bits, layout.bytes),
                      chunk ("data", sineSamples (frames, rate, layout), true) });
}

void writeExtended (juce::MemoryOutputStream& out, double value)
{
    int exponent = 0;
    const auto mantissa = std::frexp (value, &exponent); // value = mantissa * 2^exponent, 0.5 <= mantissa < 1
    const auto bits = static_cast<juce::uint64> (std::ldexp (mantissa, 64));
    out.writeShortBigEndian (static_cast<short> (16383 + exponent - 1));
    out.writeInt64BigEndian (static_cast<juce::int64> (bits));
}

juce::MemoryBlock commChunk (int frames, int bits, double rate, const char* compression = nullptr)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian (frames);
    comm.writeShortBigEndian (static_cast<short> (bits));
    writeExtended (comm, rate);

    if (compression != nullptr)
    {
        comm.write (compression, 4);
        comm.writeByte (0); // an empty name, padded
        comm.writeByte (0);
    }

    return chunk ("COMM", comm.getMemoryBlock(), false);
}

juce::MemoryBlock ssndChunk (const juce::MemoryBlock& samples)
{
    juce::MemoryOutputStream ssnd;
    ssnd.writeIntBigEndian (0);
    ssnd.writeIntBigEndian (0);
    ssnd << samples;
    return chunk ("SSND", ssnd.getMemoryBlock(), false);
}

juce::MemoryBlock aiffFile (const std::vector<juce::MemoryBlock>& chunks, bool aifc = false)
{
    juce::MemoryOutputStream body;
    body.write (aifc ? "AIFC" : "AIFF", 4);

    for (const auto& c : chunks)
        body << c;

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// A LIST/adtl chunk of empty labels, as some editors write for markers.
juce::MemoryBlock labelList (int labels)
{
    juce::MemoryOutputStream list;
    list.write ("adtl", 4);

    for (int i = 0; i < labels; ++i)
    {
        juce::MemoryOutputStream label;
        label.writeInt (i);
        list << chunk ("labl", label.getMemoryBlock(), true);
    }

    return chunk ("LIST", list.getMemoryBlock(), true);
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;

    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());

    return all;
}

// The first page of an Ogg stream whose first packet is an Opus header.
juce::MemoryBlock oggOpusStart()
{
    juce::MemoryOutputStream page;
    page.write ("OggS", 4);
    page.writeByte (0);
    page.writeByte (2); // the first page of its stream
    page.writeInt64 (0);
    page.writeInt (1);
    page.writeInt (0);
    page.writeInt (0); // no checksum: the pages are followed by their headers
    page.writeByte (1);
    page.writeByte (19);
    page.write ("OpusHead\x01\x01\0\0\x80\xbb\0\0\0\0\0", 19);
    return page.getMemoryBlock();
}

const juce::StringArray transparentSettings { "--set", "oversamplingOffline=x1", "--set", "mode=Hard Clip", "--set", "clipLevel=0" };

class CliHostileInput : public ::testing::Test
{
protected:
    juce::String path (const juce::String& name) const { return folder.file (name).getFullPathName(); }

    juce::File put (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    juce::MemoryBlock oggOf (const juce::String& name, int frames, double rate, int channels)
    {
        juce::AudioBuffer<float> samples (channels, frames);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < frames; ++i)
                samples.setSample (channel, i, static_cast<float> (sine (i, rate)));

        write (folder.file (name), samples, rate, 16);
        juce::MemoryBlock bytes;
        folder.file (name).loadFileAsData (bytes);
        return bytes;
    }

    // Whether the file holds the sine to within what its sample size keeps.
    static void expectTheSine (const juce::File& output, int frames, double rate, double tolerance)
    {
        const auto audio = read (output);
        ASSERT_EQ (audio.samples.getNumSamples(), frames);
        auto worst = 0.0;

        for (int i = 0; i < frames; ++i)
            worst = std::max (worst, std::abs (audio.samples.getSample (0, i) - sine (i, rate)));

        EXPECT_LT (worst, tolerance);
    }

    TemporaryFolder folder;
};

struct DecodedCase
{
    const char* what;
    juce::MemoryBlock bytes;
    int frames;
    double tolerance;              // how far from the sine the output may be
    const char* warning = nullptr; // part of the one warning expected, or none
};

// Files the framework's readers refused, crashed on, read as silence or cut
// to nothing: each renders the sine it holds, and a header that under-states
// the data says so.
TEST_F (CliHostileInput, EveryDecodableFileRendersTheAudioItHolds)
{
    constexpr double rate = 48000.0;
    const PcmLayout pcm16, pcm12 { 12, 2 }, pcm20 { 20, 3 }, pcm24 { 24, 3 }, pcm4 { 4, 1, false }, aiff16 { 16, 2, false };
    const PcmLayout aiff12 { 12, 2, false }, aiff20 { 20, 3, false }, float32 { 32, 4, true, false, true }, floatBe { 32, 4, false, false, true };
    const auto format16 = fmtChunk (1, 1, 48000, 16, 2);
    const auto data4800 = sineSamples (4800, rate, pcm16);

    const DecodedCase cases[] {
        { "AIFF, sound data before its COMM chunk, 4-bit", aiffFile ({ ssndChunk (sineSamples (4800, rate, pcm4)), commChunk (4800, 4, rate) }), 4800, 1.0 / 8 + 1e-6 },
        { "12-bit WAV", monoWav (1440, rate, pcm12), 1440, 1.0 / 2048 + 1e-6 },
        { "20-bit WAV", monoWav (1440, rate, pcm20), 1440, 1.0e-5 },
        { "12-bit AIFF", aiffFile ({ commChunk (1440, 12, rate), ssndChunk (sineSamples (1440, rate, aiff12)) }), 1440, 1.0 / 2048 + 1e-6 },
        { "20-bit AIFF", aiffFile ({ commChunk (1440, 20, rate), ssndChunk (sineSamples (1440, rate, aiff20)) }), 1440, 1.0e-5 },
        { "unfinished recording: RIFF size 36, data size 0",
          wavFile ({ format16, chunk ("data", {}, true), data4800 }, "RIFF", 36), 4800, 1.0e-4, "more than the 0 its header claims" },
        { "format chunk after the data", wavFile ({ chunk ("data", data4800, true), format16 }), 4800, 1.0e-4 },
        { "RIFF size short of the data", wavFile ({ format16, chunk ("data", data4800, true) }, "RIFF", 100), 4800, 1.0e-4, "RIFF size claims 100 bytes" },
        { "80,000 empty labels before the audio", wavFile ({ format16, labelList (80000), chunk ("data", data4800, true) }), 4800, 1.0e-4 },
        { "AIFF named .wav", aiffFile ({ commChunk (4800, 16, rate), ssndChunk (sineSamples (4800, rate, aiff16)) }), 4800, 1.0e-4 },
        { "AIFC of 32-bit floats", aiffFile ({ commChunk (4800, 32, rate, "fl32"), ssndChunk (sineSamples (4800, rate, floatBe)) }, true), 4800, 1.0e-6 },
        { "AIFC of little-endian integers", aiffFile ({ commChunk (4800, 16, rate, "sowt"), ssndChunk (data4800) }, true), 4800, 1.0e-4 },
        { "BW64", wavFile ({ fmtChunk (3, 1, 48000, 32, 4), chunk ("data", sineSamples (4800, rate, float32), true) }, "BW64"), 4800, 1.0e-6 },
        { "24-bit WAV in a 32-bit container", wavFile ({ fmtChunk (1, 1, 48000, 24, 4), chunk ("data", sineSamples (4800, rate, { 24, 4 }), true) }), 4800, 1.0e-6 },
        { "8-bit WAV", monoWav (4800, rate, { 8, 1, true, true }), 4800, 1.0 / 128 + 1e-6 },
        { "24-bit WAV", monoWav (4800, rate, pcm24), 4800, 1.0e-6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        put ("in.wav", c.bytes);
        auto arguments = juce::StringArray { "render", path ("in.wav"), path ("out.wav"), "--report" };
        arguments.addArray (transparentSettings);
        const auto run = runProgram (arguments, juce::ChildProcess::wantStdOut);
        const auto report = juce::JSON::parse (run.output);

        ASSERT_EQ (run.exitCode, 0) << run.output;
        expectTheSine (folder.file ("out.wav"), c.frames, rate, c.tolerance);
        EXPECT_EQ (static_cast<int> (report["input"]["lengthSamples"]), c.frames);
        const auto* warnings = report["warnings"].getArray();
        ASSERT_NE (warnings, nullptr);

        if (c.warning == nullptr)
        {
            EXPECT_TRUE (warnings->isEmpty()) << run.output;
        }
        else
        {
            ASSERT_EQ (warnings->size(), 1) << run.output;
            EXPECT_TRUE (warnings->getFirst().toString().contains (c.warning)) << run.output;
        }
    }
}

struct RefusedCase
{
    const char* what;
    juce::MemoryBlock bytes;
    const char* reason;
};

// What the readers do not decode is named; nothing is written and an
// existing output stays as it was.
TEST_F (CliHostileInput, WhatIsNotDecodedIsRefusedWithItsName)
{
    constexpr double rate = 48000.0;
    const RefusedCase cases[] {
        { "48-bit integer WAV", monoWav (100, rate, { 16, 2 }) /* patched below */, "its samples are 48-bit integers; 1 to 32 bits can be read" },
        { "A-law WAV", monoWav (100, rate, { 8, 1 }, 6), "its samples are A-law encoded, which is not read" },
        { "mu-law WAV", monoWav (100, rate, { 8, 1 }, 7), "its samples are mu-law encoded, which is not read" },
        { "mu-law AIFC", aiffFile ({ commChunk (100, 16, rate, "ulaw"), ssndChunk (juce::MemoryBlock (100, true)) }, true), "mu-law encoded" },
        { "ADPCM WAV", monoWav (100, rate, { 4, 1 }, 0x11), "WAV format tag 0x0011" },
        { "64-bit float AIFC", aiffFile ({ commChunk (100, 64, rate, "fl64"), ssndChunk (juce::MemoryBlock (800, true)) }, true), "64-bit floating-point AIFF is not supported" },
        { "MP3 named .wav", juce::MemoryBlock ("ID3\x03\0\0\0\0\0\0\xff\xfb\x90\x64", 14), "not a WAV, AIFF, FLAC or Ogg Vorbis file: its content matches none of them" },
        { "Ogg Opus", oggOpusStart(), "its Ogg stream holds Opus, which is not read; only Vorbis is" },
        { "sample rate 0", wavFile ({ fmtChunk (1, 1, 0, 16, 2), chunk ("data", juce::MemoryBlock (200, true), true) }), "its sample rate is damaged" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = c.bytes;

        if (juce::String (c.what).startsWith ("48-bit"))
            bytes[12 + 8 + 14] = 48; // the format chunk's bits per sample

        put ("in.wav", bytes);
        folder.file ("out.wav").replaceWithText ("the previous render");
        const auto before = folder.listing();
        const auto run = runProgram ({ "render", path ("in.wav"), path ("out.wav") }, juce::ChildProcess::wantStdErr);

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.reason)) << run.output;
        EXPECT_EQ (folder.listing(), before);
        EXPECT_EQ (folder.file ("out.wav").loadFileAsString(), "the previous render");
    }
}

// A batch survives any one file: the good ones are rendered, the one that
// cannot be is named, and no temporary file stays.
TEST_F (CliHostileInput, ABatchSurvivesEveryShapeOfFile)
{
    constexpr double rate = 48000.0;
    put ("good.wav", monoWav (4800, rate, {}));
    put ("four-bit.aiff", aiffFile ({ ssndChunk (sineSamples (4800, rate, { 4, 1, false })), commChunk (4800, 4, rate) }));
    put ("twelve-bit.wav", monoWav (1440, rate, { 12, 2 }));
    put ("unfinished.wav", wavFile ({ fmtChunk (1, 1, 48000, 16, 2), chunk ("data", {}, true), sineSamples (4800, rate, {}) }, "RIFF", 36));
    auto wide = monoWav (100, rate, {});
    wide[12 + 8 + 14] = 48;
    put ("wide.wav", wide);

    const juce::StringArray names { "four-bit.aiff", "good.wav", "twelve-bit.wav", "unfinished.wav", "wide.wav" };
    juce::StringArray arguments { "render" };

    for (const auto& name : names)
        arguments.add (path (name));

    arguments.addArray ({ "--out-dir", path ("batch"), "--jobs", "2" });
    const auto run = runProgram (arguments, juce::ChildProcess::wantStdErr);

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("rendered 4 of 5 files")) << run.output;
    EXPECT_TRUE (run.output.contains ("wide.wav: failed: cannot read")) << run.output;
    EXPECT_EQ (TemporaryFolder::listingOf (folder.file ("batch")), juce::StringArray ({ "four-bit.aiff", "good.wav", "twelve-bit.wav", "unfinished.wav" }));
    expectTheSine (folder.file ("batch/unfinished.wav"), 4800, rate, 0.01);
    expectTheSine (folder.file ("batch/four-bit.aiff"), 4800, rate, 0.2);
}

// A chain of Ogg streams plays one after the other: at one rate it renders
// whole as one file; a chain whose rate changes would play a part at the
// wrong pitch, so it is refused.
TEST_F (CliHostileInput, ChainedOggRendersWholeOrIsRefused)
{
    const auto first = oggOf ("a.ogg", 44100, 44100.0, 1);
    const auto second = oggOf ("b.ogg", 22050, 44100.0, 1);
    const auto slower = oggOf ("c.ogg", 22050, 22050.0, 1);
    const auto stereo = oggOf ("d.ogg", 22050, 44100.0, 2);

    put ("chain.ogg", joined ({ first, second }));
    const auto run = runProgram ({ "render", path ("chain.ogg"), path ("out.wav"), "--report" }, juce::ChildProcess::wantStdOut);
    const auto report = juce::JSON::parse (run.output);

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (static_cast<int> (report["input"]["lengthSamples"]), 44100 + 22050) << run.output;
    EXPECT_EQ (static_cast<int> (report["input"]["claimedLengthSamples"]), 44100 + 22050) << run.output;
    EXPECT_EQ (static_cast<int> (report["input"]["damagedPlaces"]), 0) << run.output;
    ASSERT_NE (report["warnings"].getArray(), nullptr);
    EXPECT_TRUE (report["warnings"].getArray()->isEmpty()) << run.output;

    const std::pair<juce::MemoryBlock, const char*> refused[] {
        { joined ({ first, slower }), "whose format changes from 44100 Hz, 1 channel to 22050 Hz, 1 channel" },
        { joined ({ first, stereo }), "whose format changes from 44100 Hz, 1 channel to 44100 Hz, 2 channels" },
    };

    for (const auto& [bytes, reason] : refused)
    {
        put ("chain.ogg", bytes);
        const auto failed = runProgram ({ "render", path ("chain.ogg"), path ("refused.wav") }, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (failed.exitCode, 1);
        EXPECT_TRUE (failed.output.contains (reason)) << failed.output;
        EXPECT_FALSE (folder.file ("refused.wav").exists());
    }
}

// Pipes, devices and folders named as the files to read or to write: refused
// at once with their kind named, and left as they were.
TEST_F (CliHostileInput, OnlyRegularFilesAreReadOrReplaced)
{
    put ("in.wav", monoWav (4800, 48000.0, {}));
    ASSERT_EQ (::mkfifo (path ("pipe").toRawUTF8(), 0600), 0);
    folder.file ("empty").createDirectory();

    struct Case
    {
        const char* what;
        juce::StringArray arguments; // "@name" stands for that file in the test's folder
        const char* reason;
    };
    const Case cases[] {
        { "input from a pipe", { "render", "@pipe", "@out.wav" }, "it is a pipe (FIFO), not a regular file" },
        { "input from a device", { "render", "/dev/zero", "@out.wav" }, "it is a device, not a regular file" },
        { "state from a device", { "render", "@in.wav", "@out.wav", "--state", "/dev/zero" }, "cannot read state file \"/dev/zero\": it is a device" },
        { "state from a pipe", { "render", "@in.wav", "@out.wav", "--state", "@pipe" }, "it is a pipe (FIFO), not a regular file" },
        { "state from a folder", { "render", "@in.wav", "@out.wav", "--state", "@empty" }, "it is a folder, not a regular file" },
        { "preset from a device", { "render", "@in.wav", "@out.wav", "--preset", "/dev/zero" }, "\"/dev/zero\" is not a preset: it is a device, not a regular file" },
        { "preset from a pipe", { "render", "@in.wav", "@out.wav", "--preset", "@pipe" }, "it is a pipe (FIFO), not a regular file" },
        { "preset from a folder", { "snapshot", "@out.png", "--preset", "@empty" }, "it is a folder, not a regular file" },
        { "output over a pipe", { "render", "@in.wav", "@pipe" }, "it is a pipe (FIFO); only a regular file is replaced" },
        { "saved state over a pipe", { "render", "@in.wav", "@out.wav", "--save-state", "@pipe" }, "it is a pipe (FIFO); only a regular file is replaced" },
        { "saved state over an empty folder", { "render", "@in.wav", "@out.wav", "--save-state", "@empty" }, "it is a folder; only a regular file is replaced" },
        { "snapshot over a pipe", { "snapshot", "@pipe.png" }, "it is a pipe (FIFO); only a regular file is replaced" },
        { "output over a device node", { "render", "@in.wav", "@null.wav" }, "it is a device; only a regular file is replaced" },
        { "saved state over a device node", { "render", "@in.wav", "@out.wav", "--save-state", "@null.wav" }, "it is a device; only a regular file is replaced" },
    };
    ASSERT_EQ (::mkfifo (path ("pipe.png").toRawUTF8(), 0600), 0);

    // A node like /dev/null's, where the system lets this user make one.
    const auto haveDevice = ::mknod (path ("null.wav").toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0;

    for (const auto& c : cases)
    {
        if (! haveDevice && juce::String (c.what).contains ("device node"))
            continue;

        SCOPED_TRACE (c.what);
        juce::StringArray arguments;

        for (const auto& argument : c.arguments)
            arguments.add (argument.startsWith ("@") ? path (argument.substring (1)) : argument);

        const auto before = folder.listing();
        const auto run = runProgram (arguments, juce::ChildProcess::wantStdErr);

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.reason)) << run.output;
        EXPECT_EQ (folder.listing(), before);
    }

    struct stat status
    {};
    EXPECT_TRUE (::stat (path ("pipe").toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode));
    EXPECT_TRUE (::stat (path ("pipe.png").toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode));
    EXPECT_TRUE (folder.file ("empty").isDirectory());
    EXPECT_TRUE (! haveDevice || (::stat (path ("null.wav").toRawUTF8(), &status) == 0 && S_ISCHR (status.st_mode)));
}

// The K-weighting is defined only where the band reaches well above its
// shelf: below that rate the loudness is null with a warning that says why,
// never a made-up figure.
TEST_F (CliHostileInput, LoudnessIsNullWithAReasonBelowTheLowestRate)
{
    const std::tuple<double, bool> cases[] { { 1.0, false }, { 2000.0, false }, { 3300.0, false }, { 7999.0, false }, { 8000.0, true }, { 48000.0, true } };

    for (const auto& [rate, measured] : cases)
    {
        SCOPED_TRACE (rate);
        const auto frames = static_cast<int> (std::max (16.0, rate * 3));
        put ("in.wav", monoWav (frames, rate, {}));
        const auto run = runProgram ({ "render", path ("in.wav"), path ("out.wav"), "--report" }, juce::ChildProcess::wantStdOut);
        const auto report = juce::JSON::parse (run.output);
        const auto warnings = juce::JSON::toString (report["warnings"]);

        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (report["input"]["integratedLufs"].isVoid(), ! measured) << run.output;
        EXPECT_EQ (report["output"]["integratedLufs"].isVoid(), ! measured) << run.output;
        EXPECT_EQ (warnings.contains ("its K-weighting needs 8000 Hz or more"), ! measured) << warnings;

        if (measured)
        {
            EXPECT_NEAR (static_cast<double> (report["input"]["integratedLufs"]), -9.7, 0.5) << run.output;
        }
    }
}

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(realtime_sanitizer)
  #define TARVELO_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TARVELO_SANITIZED 1
#endif
#ifdef TARVELO_SANITIZED
constexpr bool runsUnderASanitizer = true;
#else
constexpr bool runsUnderASanitizer = false;
#endif

// A render told to stop ends with 130 within a second, whatever it is doing,
// and removes its temporary file.
TEST_F (CliHostileInput, SigtermEndsARenderWithinASecond)
{
    juce::AudioBuffer<float> long30 = TestSignals::noise (2, 48000 * 30, 0.9f);
    write (folder.file ("long.wav"), long30, 48000.0, 16);
    const auto before = folder.listing();
    const auto [status, waited] = CliProgramRun::interruptRender (path ("long.wav"), path ("out.wav"), SIGTERM, [&] {
        return folder.listing().size() > before.size();
    });

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 130);
    // A sanitizer's build runs the renderer several times slower, so the time
    // is only held to in a plain build; the clean-up is held to everywhere.
    if (! runsUnderASanitizer)
    {
        EXPECT_LT (waited, std::chrono::seconds (1));
    }

    EXPECT_EQ (folder.listing(), before);
}

// The content says what a file is: under a wrong extension or none it
// renders exactly as under its own.
TEST_F (CliHostileInput, TheContentNotTheNameSaysTheFormat)
{
    const auto input = TestSignals::noise (2, 4000, 0.5f, 5);
    const std::pair<const char*, const char*> cases[] { { "wav", "flac" }, { "aiff", "wav" }, { "flac", "ogg" }, { "ogg", "aiff" } };

    for (const auto& [extension, wrong] : cases)
    {
        SCOPED_TRACE (extension);
        const auto named = folder.file (juce::String ("in.") + extension);
        write (named, input, 44100.0, juce::String (extension) == "ogg" ? 16 : 24);
        ASSERT_TRUE (named.copyFileTo (folder.file (juce::String ("wrong.") + wrong)));
        ASSERT_TRUE (named.copyFileTo (folder.file ("bare")));

        ASSERT_EQ (runProgram ({ "render", named.getFullPathName(), path ("expected.wav") }, 0).exitCode, 0);
        const auto expected = read (folder.file ("expected.wav"));

        for (const auto& name : { juce::String ("wrong.") + wrong, juce::String ("bare") })
        {
            SCOPED_TRACE (name);
            const auto run = runProgram ({ "render", path (name), path ("out.wav") }, juce::ChildProcess::wantStdErr);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto rendered = read (folder.file ("out.wav"));
            ASSERT_EQ (rendered.samples.getNumSamples(), expected.samples.getNumSamples());

            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (std::memcmp (rendered.samples.getReadPointer (channel), expected.samples.getReadPointer (channel),
                                        sizeof (float) * static_cast<size_t> (expected.samples.getNumSamples())),
                           0);
        }

        folder.file (juce::String ("wrong.") + wrong).deleteFile();
        folder.file ("bare").deleteFile();
    }
}
} // namespace
