/*
 * Writes audio beside its target and swaps it in once complete. A caller runs open(), writes
 * through getWriter() if that succeeded, then calls commit() once. The raw stream pointer is
 * borrowed from the writer, so it is valid from a successful open() until commit() closes the
 * writer.
 */
#include "tarvelo-cli/OutputAudioFile.h"

#include <filesystem>

OutputAudioFile::OutputAudioFile (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

OutputAudioFile::~OutputAudioFile()
{
    // Closes the file before the temporary member tries to delete it, since some systems refuse to
    // delete an open file.
    writer.reset();
}

int OutputAudioFile::chooseBitDepth (juce::AudioFormat& format, int inputBitsPerSample, bool inputIsFloatingPoint)
{
    const auto depths = format.getPossibleBitDepths();
    // Floating-point input asks for 32 whatever its own width. With depths {16, 24}, 16-bit input
    // stays 16, while float finds no 32 and falls through to the last entry, 24; that relies on
    // the list being in ascending order.
    const auto wanted = inputIsFloatingPoint ? 32 : inputBitsPerSample;

    if (depths.contains (wanted))
        return wanted;

    if (depths.contains (32))
        return 32;

    return depths.isEmpty() ? 16 : depths.getLast();
}

bool OutputAudioFile::isSameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths match without touching the disk, so this also works for a file that does not
    // exist yet.
    if (a == b)
        return true;

    std::error_code error;
    // With an error code the call returns false instead of throwing, so a missing file counts as a
    // different one.
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

juce::Result OutputAudioFile::open (juce::AudioFormatManager& formats, double sampleRate, int numChannels,
                                    int inputBitsPerSample, bool inputIsFloatingPoint)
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

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write in folder \"" + target.getParentDirectory().getFullPathName()
                                   + "\": " + stream->getStatus().getErrorMessage());

    const auto bits = chooseBitDepth (*format, inputBitsPerSample, inputIsFloatingPoint);
    // The writer takes over the stream only on success. On null the unique_ptr still owns it, so
    // release() must wait until after the check.
    writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + name + ": " + format->getFormatName() + " does not take "
                                   + juce::String (numChannels) + " channel(s) of " + juce::String (bits) + "-bit audio at "
                                   + juce::String (sampleRate) + " Hz");

    outputStream = stream.release(); // the writer owns it now
    // "WAV file" becomes "WAV"; a name without that ending is kept whole.
    formatName = format->getFormatName().upToLastOccurrenceOf (" file", false, true);
    return juce::Result::ok();
}

juce::Result OutputAudioFile::commit()
{
    jassert (writer != nullptr);

    const auto failed = juce::Result::fail ("cannot finish \"" + target.getFullPathName() + "\": writing failed");
    // Brings out write errors, such as a full disk, while the stream can still be asked; closing
    // the writer deletes it.
    outputStream->flush();

    if (outputStream->getStatus().failed())
        return failed;

    // The writer completes the header as it closes.
    writer.reset();
    outputStream = nullptr;

    if (temporary.getFile().getSize() == 0)
        return failed;

    // Must follow the close, or an unfinished header could be moved into place.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the finished file into place as \"" + target.getFullPathName() + "\"");

    return juce::Result::ok();
}
