/*
 * Reads a state file into memory under a size limit and hands the bytes to the processor, turning
 * each kind of failure into one message that names the file. Nothing reaches the processor unless
 * the whole file was read.
 */
#include "tarvelo-cli/StateFile.h"

#include "engine/params/SavedStateFilter.h"
#include "files/FileSystemEntry.h"

namespace StateFile
{
juce::Result load (TarveloAudioProcessor& processor, const juce::File& file)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    if (! file.exists())
        return juce::Result::fail ("state file not found: " + name);

    juce::MemoryBlock data;

    if (auto read = FileSystemEntry::readDocument (file, SavedStateFilter::largestState, data); read.failed())
    {
        // The reader gives its reason only as text, so the test below depends on that message's
        // opening words. If they change, an oversized file gets the general message instead.
        const auto reason = read.getErrorMessage();

        // Every saved state is far smaller; saying so tells the user it is the wrong file.
        if (reason.startsWith ("it is larger than"))
            return juce::Result::fail (name + " is not a saved Tarvelo state: it is larger than any saved state ("
                                       + juce::String (SavedStateFilter::largestState / 1024) + " KiB)");

        return juce::Result::fail ("cannot read state file " + name + ": " + reason);
    }

    if (const auto restored = processor.restoreState (data.getData(), static_cast<int> (data.getSize())); restored.failed())
        return juce::Result::fail (name + " is not a saved Tarvelo state, so it was not applied: "
                                   + restored.getErrorMessage());

    return juce::Result::ok();
}
} // namespace StateFile
