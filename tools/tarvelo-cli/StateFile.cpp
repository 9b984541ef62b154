#include "tarvelo-cli/StateFile.h"

#include "engine/SavedStateFilter.h"

namespace StateFile
{
juce::Result load (TarveloAudioProcessor& processor, const juce::File& file)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    if (! file.existsAsFile())
        return juce::Result::fail ("state file not found: " + name);

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return juce::Result::fail ("cannot read state file " + name);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));

    if (xml == nullptr || ! SavedStateFilter::hasStateRoot (*xml, processor.getValueTreeState()))
        return juce::Result::fail (name + " is not a saved Tarvelo state");

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return juce::Result::ok();
}
} // namespace StateFile
