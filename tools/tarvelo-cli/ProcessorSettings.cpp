/*
 * Brings a processor to the requested settings by running up to three kinds of step over it, each
 * working on what the one before left. The first failure ends the sequence and its message goes
 * back to the caller. Steps already taken are not undone, so after a failure the processor may
 * hold part of the settings.
 */
#include "tarvelo-cli/ProcessorSettings.h"

#include "engine/presets/PresetFile.h"
#include "engine/presets/PresetLibrary.h"
#include "files/ParameterAssignment.h"
#include "tarvelo-cli/StateFile.h"

namespace ProcessorSettings
{
namespace
{
juce::Result loadPreset (TarveloAudioProcessor& processor, const juce::String& nameOrPath)
{
    const PresetLibrary library;
    juce::MemoryBlock document;
    auto name = nameOrPath;
    const auto entry = library.find (nameOrPath);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

    // A library entry wins over a file: if both a preset and a file in the working directory are
    // called Warm, the preset is loaded.
    if (entry.has_value())
    {
        if (auto read = library.read (*entry, document); read.failed())
            return read;
    }
    else if (file.exists())
    {
        if (auto read = PresetFile::read (file, document); read.failed())
            return read;

        // The session gets the bare file name as the preset's name, so the path a/b.c loads as b.
        name = file.getFileNameWithoutExtension();
    }
    else
    {
        return juce::Result::fail ("no preset named \"" + nameOrPath + "\" (see tarvelo-cli presets) and no such file");
    }

    if (auto loaded = processor.getEditSession().loadPreset (name, document.getData(), static_cast<int> (document.getSize()));
        loaded.failed())
        return juce::Result::fail ("\"" + nameOrPath + "\" is not a Tarvelo preset, so it was not applied: "
                                   + loaded.getErrorMessage());

    return juce::Result::ok();
}
} // namespace

juce::Result apply (TarveloAudioProcessor& processor, const juce::String& preset, const juce::File& stateFile,
                    const juce::StringArray& assignments)
{
    // An empty name skips this step and keeps the settings the processor was built with.
    if (preset.isNotEmpty())
        if (auto loaded = loadPreset (processor, preset); loaded.failed())
            return loaded;

    if (stateFile != juce::File())
        if (auto loaded = StateFile::load (processor, stateFile); loaded.failed())
            return loaded;

    for (const auto& assignment : assignments)
        if (auto applied = ParameterAssignment::apply (processor, assignment); applied.failed())
            return applied;

    return juce::Result::ok();
}
} // namespace ProcessorSettings
