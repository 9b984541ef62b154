#include "tarvelo-cli/StateFile.h"

#include "engine/params/SavedStateFilter.h"

namespace StateFile
{
juce::Result load (TarveloAudioProcessor& processor, const juce::File& file)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    if (! file.existsAsFile())
        return juce::Result::fail ("state file not found: " + name);

    // Refused before reading: a file of any size could be named here.
    if (file.getSize() > SavedStateFilter::largestState)
        return juce::Result::fail (name + " is not a saved Tarvelo state: it is larger than any saved state ("
                                   + juce::String (SavedStateFilter::largestState / 1024) + " KiB)");

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return juce::Result::fail ("cannot read state file " + name);

    if (const auto restored = processor.restoreState (data.getData(), static_cast<int> (data.getSize())); restored.failed())
        return juce::Result::fail (name + " is not a saved Tarvelo state, so it was not applied: "
                                   + restored.getErrorMessage());

    return juce::Result::ok();
}
} // namespace StateFile
