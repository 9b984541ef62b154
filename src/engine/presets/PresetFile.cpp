#include "engine/presets/PresetFile.h"

#include "engine/params/SavedStateFilter.h"

#include <filesystem>

namespace PresetFile
{
namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

std::filesystem::file_type typeOf (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::status (std::filesystem::u8path (file.getFullPathName().toStdString()), error).type();
}

// True for a regular file, or a link to one.
bool isRegularFile (const juce::File& file)
{
    return typeOf (file) == std::filesystem::file_type::regular;
}

// Why a file that is not a regular one cannot be read, in the words the
// command line's own file checks use: "it is a folder, not a regular file".
juce::String describeKind (const juce::File& file)
{
    using std::filesystem::file_type;
    const auto type = typeOf (file);

    if (type == file_type::directory)
        return "it is a folder, not a regular file";

    if (type == file_type::fifo)
        return "it is a pipe (FIFO), not a regular file";

    if (type == file_type::character || type == file_type::block)
        return "it is a device, not a regular file";

    if (type == file_type::socket)
        return "it is a socket, not a regular file";

    return "it is not a regular file";
}
} // namespace

juce::Result read (const juce::File& file, juce::MemoryBlock& data)
{
    if (! file.exists())
        return juce::Result::fail ("preset file not found: " + quoted (file));

    // Looked at before opening: opening a pipe would wait for a writer, and
    // some devices never end.
    if (! isRegularFile (file))
        return juce::Result::fail (quoted (file) + " is not a preset: " + describeKind (file));

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return juce::Result::fail ("cannot read preset file " + quoted (file) + ": " + stream.getStatus().getErrorMessage());

    // One byte more than any state, to tell a file that is too large.
    data.reset();
    const auto read = stream.readIntoMemoryBlock (data, SavedStateFilter::largestState + 1);

    if (read > static_cast<size_t> (SavedStateFilter::largestState))
    {
        data.reset();
        return juce::Result::fail (quoted (file) + " is not a preset: it is larger than any saved state ("
                                   + juce::String (SavedStateFilter::largestState / 1024) + " KiB)");
    }

    return juce::Result::ok();
}

juce::Result write (const juce::File& file, const juce::MemoryBlock& data)
{
    if (file.exists() && ! isRegularFile (file))
        return juce::Result::fail ("cannot save over " + quoted (file) + ": " + describeKind (file));

    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp-"
                                                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    auto result = juce::Result::ok();

    {
        // Unbuffered: write() is true only when the file system took every byte.
        juce::FileOutputStream stream (temporary, 0);

        if (stream.failedToOpen())
            return juce::Result::fail ("cannot save " + quoted (file) + ": " + stream.getStatus().getErrorMessage());

        if (! stream.write (data.getData(), data.getSize()))
            result = juce::Result::fail ("cannot save " + quoted (file) + ": "
                                         + (stream.getStatus().failed() ? stream.getStatus().getErrorMessage()
                                                                        : juce::String ("the disk took only part of it (is it full?)")));

        // Synced, so that a file system that finds out only on writing back
        // (a full disk with delayed allocation) says so here.
        stream.flush();

        if (result.wasOk() && stream.getStatus().failed())
            result = juce::Result::fail ("cannot save " + quoted (file) + ": " + stream.getStatus().getErrorMessage());
    }

    if (result.wasOk() && ! temporary.moveFileTo (file))
        result = juce::Result::fail ("cannot move the saved preset into place as " + quoted (file));

    if (result.failed())
        temporary.deleteFile();

    return result;
}
} // namespace PresetFile
