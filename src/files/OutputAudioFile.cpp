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
    writer.reset();
}

int OutputAudioFile::chooseBitDepth (juce::AudioFormat& format, int inputBitsPerSample, bool inputIsFloatingPoint)
{
    const auto depths = format.getPossibleBitDepths();
    const auto wanted = inputIsFloatingPoint ? 32 : inputBitsPerSample;

    if (depths.contains (wanted))
        return wanted;

    if (depths.contains (32))
        return 32;

    return depths.isEmpty() ? 16 : depths.getLast();
}

bool OutputAudioFile::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

juce::File OutputAudioFile::temporaryFileBeside (const juce::File& target)
{
    constexpr int longestName = 255;
    const auto suffix = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
    auto name = target.getFileName();

    while (name.isNotEmpty() && 1 + static_cast<int> (name.getNumBytesAsUTF8()) + suffix.length() > longestName)
        name = name.dropLastCharacters (1);

    return target.getParentDirectory().getNonexistentChildFile ("." + name + suffix, {}, false);
}

bool OutputAudioFile::isReadOnly (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::status (file.getFullPathName().toStdString(), error);
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

    return ! error && fs::is_regular_file (status) && (status.permissions() & writable) == fs::perms::none;
}

juce::Result OutputAudioFile::open (juce::AudioFormatManager& formats, double sampleRate, int numChannels,
                                    int inputBitsPerSample, bool inputIsFloatingPoint, int oggQuality)
{
    const auto name = "\"" + target.getFullPathName() + "\"";
    auto* format = formats.findFormatForFileExtension (target.getFileExtension());

    if (format == nullptr || ! format->canHandleFile (target))
        return juce::Result::fail ("cannot write " + name + ": unsupported output type \"" + target.getFileExtension()
                                   + "\" (use .wav, .aiff, .flac or .ogg)");

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: \"" + target.getParentDirectory().getFullPathName() + "\"");

    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + name + ": it is a folder");

    auto stream = std::make_unique<CheckedFileOutputStream> (temporary.getFile(), written);

    if (! stream->openedOk())
        return juce::Result::fail ("cannot write in folder \"" + target.getParentDirectory().getFullPathName()
                                   + "\": " + written->result.getErrorMessage());

    const auto bits = chooseBitDepth (*format, inputBitsPerSample, inputIsFloatingPoint);
    const auto isOggVorbis = format->getFormatName() == "Ogg-Vorbis file"; // not in every build

    // The framework writes 32-bit WAV as floating point only.
    if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr && bits == 32 && ! inputIsFloatingPoint)
        writer = std::make_unique<IntegerWavWriter> (stream.get(), sampleRate, static_cast<unsigned int> (numChannels));
    else
        writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {},
                                               isOggVorbis ? juce::jlimit (0, 10, oggQuality) : 0));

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
    jassert (writer != nullptr);

    // The writer completes the header (and a FLAC or Ogg stream its tail) as
    // it closes, and the stream flushes and syncs as the writer deletes it.
    writer.reset();
    jassert (written->closed);

    const auto cannotFinish = "cannot finish \"" + target.getFullPathName() + "\": ";

    if (written->result.failed())
        return juce::Result::fail (cannotFinish + written->result.getErrorMessage());

    if (written->length == 0 || temporary.getFile().getSize() != written->length)
        return juce::Result::fail (cannotFinish + "the file on disk does not hold what was written");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file into place as \"" + target.getFullPathName() + "\"");

    return juce::Result::ok();
}
