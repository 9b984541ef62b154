/*
 * Writes audio to a temporary file beside the target and moves it into place only when everything
 * has reached the disk. open() checks the target, settles the sample format and puts a writer over
 * a CheckedFileOutputStream; commit() must follow a successful open(), closes the writer and then
 * replaces the target. The stream leaves its outcome in written, which is still there after the
 * writer has deleted the stream, so errors that come up while closing are seen too.
 */
#include "files/OutputAudioFile.h"

#include "files/IntegerWavWriter.h"

#include <filesystem>

OutputAudioFile::OutputAudioFile (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile, temporaryFileBeside (targetFile))
{
}

OutputAudioFile::~OutputAudioFile()
{
    // Closes the file while temporary still exists, so that it is no longer open when the
    // temporary file is cleaned up.
    writer.reset();
}

int OutputAudioFile::chooseBitDepth (juce::AudioFormat& format, int inputBitsPerSample, bool inputIsFloatingPoint)
{
    const auto depths = format.getPossibleBitDepths();
    // Floating-point input asks for 32 bits whatever its own depth.
    const auto wanted = inputIsFloatingPoint ? 32 : inputBitsPerSample;

    if (depths.contains (wanted))
        return wanted;

    // A depth the format lacks goes up to 32 bits where it can, so 20-bit input becomes 32-bit
    // where 16, 24 and 32 are offered. With only 16 and 24 on offer, 32-bit or float input gets
    // the last one listed, 24.
    if (depths.contains (32))
        return 32;

    return depths.isEmpty() ? 16 : depths.getLast();
}

std::optional<OutputAudioFile::SampleFormat> OutputAudioFile::parseSampleFormat (const juce::String& text)
{
    if (text == "16")
        return SampleFormat::int16;
    if (text == "24")
        return SampleFormat::int24;
    if (text == "32")
        return SampleFormat::int32;
    if (text == "float")
        return SampleFormat::float32;

    // The match is exact, so "Float" and "24-bit" end here, and so does "automatic", which cannot
    // be asked for by name.
    return std::nullopt;
}

juce::String OutputAudioFile::describe (SampleFormat sampleFormat)
{
    switch (sampleFormat)
    {
        case SampleFormat::int16:
            return "16-bit integer";
        case SampleFormat::int24:
            return "24-bit integer";
        case SampleFormat::int32:
            return "32-bit integer";
        case SampleFormat::float32:
            return "32-bit float";
        case SampleFormat::automatic:
            break;
    }

    return "as the renderer chooses";
}

namespace
{
// What each format can be written as by name, for the refusal of another.
juce::String sampleFormatsOf (juce::AudioFormat& format, bool isWav)
{
    if (isWav)
        return "16-, 24- or 32-bit integer or 32-bit float";

    juce::StringArray depths;

    // No SampleFormat is below 16 bits, so a smaller depth would be no use as advice. Depths 8, 16
    // and 24 read "16-bit or 24-bit integer".
    for (const auto bits : format.getPossibleBitDepths())
        if (bits >= 16)
            depths.add (juce::String (bits) + "-bit");

    return depths.joinIntoString (" or ") + " integer";
}
} // namespace

bool OutputAudioFile::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    // Two different paths can still lead to one file through a link, which only the file system
    // can tell. With an error code passed, a path that does not exist gives false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

juce::File OutputAudioFile::temporaryFileBeside (const juce::File& target)
{
    // The limit counts bytes, not characters. The dot takes 1 and the suffix 5 + 8 = 13, which
    // leaves 241 for the name: 250 plain letters lose 9. Whole characters are dropped, so no UTF-8
    // sequence is cut in half.
    constexpr int longestName = 255;
    const auto suffix = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
    auto name = target.getFileName();

    while (name.isNotEmpty() && 1 + static_cast<int> (name.getNumBytesAsUTF8()) + suffix.length() > longestName)
        name = name.dropLastCharacters (1);

    // In the target's own folder, so that the final move stays on one file system. "song.wav"
    // becomes something like ".song.wav_temp0012abcd".
    return target.getParentDirectory().getNonexistentChildFile ("." + name + suffix, {}, false);
}

bool OutputAudioFile::isReadOnly (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::status (file.getFullPathName().toStdString(), error);
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

    // Goes by the permission bits, not by what this process may do: 0444 is read-only, while a
    // single write bit for owner, group or others makes it false. Missing files and folders give
    // false as well.
    return ! error && fs::is_regular_file (status) && (status.permissions() & writable) == fs::perms::none;
}

juce::Result OutputAudioFile::open (juce::AudioFormatManager& formats, double sampleRate, int numChannels,
                                    int inputBitsPerSample, bool inputIsFloatingPoint, int oggQuality,
                                    SampleFormat sampleFormat)
{
    const auto name = "\"" + target.getFullPathName() + "\"";
    auto* format = formats.findFormatForFileExtension (target.getFileExtension());

    // This and the checks down to the stream come before anything is created, so a refusal there
    // leaves nothing on disk.
    if (format == nullptr || ! format->canHandleFile (target))
        return juce::Result::fail ("cannot write " + name + ": unsupported output type \"" + target.getFileExtension()
                                   + "\" (use .wav, .aiff, .flac or .ogg)");

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: \"" + target.getParentDirectory().getFullPathName() + "\"");

    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + name + ": it is a folder");

    const auto isOggVorbis = format->getFormatName() == "Ogg-Vorbis file"; // not in every build
    const auto isWav = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
    auto bits = chooseBitDepth (*format, inputBitsPerSample, inputIsFloatingPoint);
    // Consulted only to choose between the two kinds of 32-bit WAV, so it may stay true for float
    // input that goes to a 24-bit format.
    auto floatingPoint = inputIsFloatingPoint;

    if (sampleFormat != SampleFormat::automatic)
    {
        const auto shortName = format->getFormatName().upToLastOccurrenceOf (" file", false, true);
        const auto cannot = "cannot write " + name + " as " + describe (sampleFormat) + ": ";

        if (isOggVorbis)
            return juce::Result::fail (cannot + "Ogg Vorbis is encoded at a quality, not at a bit depth; leave the bit depth to the renderer");

        // An explicit choice replaces both values taken from the input; int32 and float32 share 32
        // bits and differ only in floatingPoint.
        floatingPoint = sampleFormat == SampleFormat::float32;
        bits = sampleFormat == SampleFormat::int16 ? 16 : sampleFormat == SampleFormat::int24 ? 24
                                                                                              : 32;

        // The depth alone does not settle it: a format other than WAV that lists 32 bits is still
        // refused for float.
        if (! format->getPossibleBitDepths().contains (bits) || (floatingPoint && ! isWav))
            return juce::Result::fail (cannot + shortName + " holds " + sampleFormatsOf (*format, isWav));
    }

    // Held here until a writer exists. The writers below get the bare pointer, so if none can be
    // made, the stream is closed and deleted on return.
    auto stream = std::make_unique<CheckedFileOutputStream> (temporary.getFile(), written);

    if (! stream->openedOk())
        return juce::Result::fail ("cannot write in folder \"" + target.getParentDirectory().getFullPathName()
                                   + "\": " + written->result.getErrorMessage());

    // The framework writes 32-bit WAV as floating point only.
    if (isWav && bits == 32 && ! floatingPoint)
        writer = std::make_unique<IntegerWavWriter> (stream.get(), sampleRate, static_cast<unsigned int> (numChannels));
    else
        writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {},
                                               isOggVorbis ? juce::jlimit (0, 10, oggQuality) : 0));

    // The format declines by returning null, for instance for a sample rate or channel count it
    // cannot store.
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + name + ": " + format->getFormatName() + " does not take "
                                   + juce::String (numChannels) + " channel(s) of " + juce::String (bits) + "-bit audio at "
                                   + juce::String (sampleRate) + " Hz");

    stream.release(); // the writer owns it now
    formatName = format->getFormatName().upToLastOccurrenceOf (" file", false, true);
    return juce::Result::ok();
}

juce::Result OutputAudioFile::commit()
{
    // Needs a successful open(), and works once for each, as the writer is gone afterwards.
    jassert (writer != nullptr);

    // The writer completes the header (and a FLAC or Ogg stream its tail) as
    // it closes, and the stream flushes and syncs as the writer deletes it.
    writer.reset();
    jassert (written->closed);

    const auto cannotFinish = "cannot finish \"" + target.getFullPathName() + "\": ";

    // Looked at only after the writer is closed, since the last bytes and the completed header can
    // still fail to be written.
    if (written->result.failed())
        return juce::Result::fail (cannotFinish + written->result.getErrorMessage());

    // Compares the size on disk with the length the stream recorded, so a file cut short does not
    // replace a good target. An empty file is refused too, as even silence has a header.
    if (written->length == 0 || temporary.getFile().getSize() != written->length)
        return juce::Result::fail (cannotFinish + "the file on disk does not hold what was written");

    // The last step, so each failure above returns with the target as it was.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file into place as \"" + target.getFullPathName() + "\"");

    return juce::Result::ok();
}
