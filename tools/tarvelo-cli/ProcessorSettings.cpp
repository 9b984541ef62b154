#include "tarvelo-cli/ProcessorSettings.h"

#include "tarvelo-cli/ParameterAssignment.h"
#include "tarvelo-cli/StateFile.h"

namespace ProcessorSettings
{
juce::Result apply (TarveloAudioProcessor& processor, const juce::File& stateFile,
                    const juce::StringArray& assignments)
{
    if (stateFile != juce::File())
        if (auto loaded = StateFile::load (processor, stateFile); loaded.failed())
            return loaded;

    for (const auto& assignment : assignments)
        if (auto applied = ParameterAssignment::apply (processor, assignment); applied.failed())
            return applied;

    return juce::Result::ok();
}
} // namespace ProcessorSettings
