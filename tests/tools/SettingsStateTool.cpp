// Reads and edits the processor state that the standalone app keeps in its
// settings file, so system tests can check what it saved and seed what it
// restores.
//
//   settings-state-tool get SETTINGS_FILE ID       print a parameter's real value (or uiZoomPct)
//   settings-state-tool set SETTINGS_FILE ID VALUE store a parameter's real value (or uiZoomPct); a file
//                                                  without a saved state gets the default state first
//   settings-state-tool save SETTINGS_FILE OUT     write the saved state's bytes to OUT, as
//                                                  tarvelo-cli render --state reads them
//   settings-state-tool latency SETTINGS_FILE RATE BLOCK
//                                                  print the latency in samples the saved state reports
//                                                  once prepared for real-time playback at RATE and BLOCK

#include "engine/TarveloAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"

#include <iostream>

namespace
{
constexpr const char* stateKey = "filterState";

int fail (const juce::String& message)
{
    std::cerr << "settings-state-tool: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (! ((args.size() == 3 && args[0] == "get") || (args.size() == 4 && args[0] == "set")
           || (args.size() == 3 && args[0] == "save") || (args.size() == 4 && args[0] == "latency")))
        return fail ("usage: get SETTINGS_FILE ID | set SETTINGS_FILE ID VALUE | save SETTINGS_FILE OUT | latency SETTINGS_FILE RATE BLOCK");

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (! file.existsAsFile())
        return fail ("no settings file " + file.getFullPathName());

    juce::PropertiesFile settings (file, {});
    juce::MemoryBlock state;

    const auto hasState = state.fromBase64Encoding (settings.getValue (stateKey)) && ! state.isEmpty();

    if (! hasState && args[0] != "set")
        return fail ("the settings file holds no processor state");

    if (args[0] == "save")
    {
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
        return out.replaceWithData (state.getData(), state.getSize()) ? 0 : fail ("could not write " + out.getFullPathName());
    }

    TarveloAudioProcessor processor;

    if (hasState)
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    if (args[0] == "latency")
    {
        const auto rate = args[2].getDoubleValue();
        const auto block = args[3].getIntValue();

        if (rate <= 0.0 || block <= 0)
            return fail ("latency needs a positive sample rate and block size");

        processor.setNonRealtime (false);
        processor.prepareToPlay (rate, block);
        std::cout << processor.getLatencySamples() << std::endl;
        return 0;
    }

    const auto& id = args[2];
    const bool isZoom = id == StateProperty::uiZoomPct;
    auto* parameter = processor.getValueTreeState().getParameter (id);

    if (! isZoom && parameter == nullptr)
        return fail ("unknown parameter " + id);

    if (args[0] == "get")
    {
        if (isZoom)
            std::cout << processor.getValueTreeState().state.getProperty (id).toString() << std::endl;
        else
            std::cout << juce::String (processor.getValueTreeState().getRawParameterValue (id)->load(), 4) << std::endl;

        return 0;
    }

    const auto value = args[3].getFloatValue();

    if (isZoom)
        processor.getValueTreeState().state.setProperty (id, static_cast<double> (value), nullptr);
    else
        ProcessorTest::set (*parameter, value);

    state.reset();
    processor.getStateInformation (state);
    settings.setValue (stateKey, state.toBase64Encoding());
    return settings.saveIfNeeded() ? 0 : fail ("could not write " + file.getFullPathName());
}
