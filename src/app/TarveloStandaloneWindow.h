#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The standalone app's window: the framework's, whose Options menu also
// offers an About box naming the app's and the framework's versions and the
// licence.
class TarveloStandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    TarveloStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                             std::unique_ptr<juce::StandalonePluginHolder> pluginHolder);

    // "Tarvelo 0.1.0" and the framework's version, one per line.
    static juce::String aboutText();

private:
    void moved() override;
    void buttonClicked (juce::Button*) override;
    void showAbout();

    static constexpr int aboutItem = 100;
};
