/*
 * Starts and closes the standalone app. initialise creates a plug-in holder and hands it to a
 * window, or keeps it here when there is no display, so after start-up one of mainWindow and
 * pluginHolder is set and the other is null. Quitting saves the plug-in's state through whichever
 * exists, clears open modal windows and then quits, after which shutdown deletes both and writes
 * the settings.
 */
#include "TarveloStandaloneWindow.h"

// The standalone application: the framework's own, apart from the window it
// opens. Settings live where the framework's app keeps them
// (~/.config/Tarvelo.settings on Linux, %APPDATA%\Tarvelo\Tarvelo.settings on
// Windows).
class TarveloStandaloneApp final : public juce::JUCEApplication
{
public:
    TarveloStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
        // Must be done before createPluginHolder asks for the user settings, whose file is located
        // from these options.
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // No display: the plug-in still runs, with no window.
            pluginHolder = createPluginHolder();
            return;
        }

        // The window takes over the holder, so the pluginHolder member stays null on this path.
        mainWindow = std::make_unique<TarveloStandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            createPluginHolder());
        mainWindow->setVisible (true);

        // "Tarvelo FILE" opens the file to play through it.
        for (const auto& argument : getCommandLineParameterArray())
            if (argument.isNotEmpty() && ! argument.startsWithChar ('-'))
            {
                // getChildFile returns an absolute path as it is, so relative and absolute
                // arguments both work. The first argument that is not an option is used and the
                // rest are ignored.
                mainWindow->openFile (juce::File::getCurrentWorkingDirectory().getChildFile (argument));
                break;
            }
    }

    void shutdown() override
    {
        // Both go before the save, so settings they change while closing are still written.
        pluginHolder = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Saved before any modal window is dismissed, and again on each retry.
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();

        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // True while modal windows were open. They need the message loop to finish closing, so the
        // request is repeated after 100 ms until none is left.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                // Looked up afresh, as the application may be gone when the delay ends.
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder()
    {
#ifdef JucePlugin_PreferredChannelConfigurations
        constexpr juce::StandalonePluginHolder::PluginInOuts channels[] { JucePlugin_PreferredChannelConfigurations };
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfig (channels, juce::numElementsInArray (channels));
#else
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfig;
#endif

        // The first false leaves the settings object owned by appProperties.
        return std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false, juce::String {},
                                                               nullptr, channelConfig, false);
    }

    // Declared first and so destroyed last, because the holder uses settings that belong to it.
    juce::ApplicationProperties appProperties;
    std::unique_ptr<TarveloStandaloneWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
};

juce::JUCEApplicationBase* juce_CreateApplication();
// The framework obtains the application through this function, and the caller owns the object.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new TarveloStandaloneApp();
}
