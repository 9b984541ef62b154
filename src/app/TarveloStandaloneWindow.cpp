#include "TarveloStandaloneWindow.h"

#include "shared/BuildInfo.h"

TarveloStandaloneWindow::TarveloStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                                  std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::StandaloneFilterWindow (title, backgroundColour, std::move (holder))
{
}

juce::String TarveloStandaloneWindow::aboutText()
{
    return juce::String (JucePlugin_Name) + " " + BuildInfo::productVersion() + "\n" + BuildInfo::frameworkVersion()
           + "\n\n" + BuildInfo::licence();
}

void TarveloStandaloneWindow::buttonClicked (juce::Button*)
{
    // The framework's own items, with their own numbers, and the About box.
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));
    menu.addSeparator();
    menu.addItem (aboutItem, TRANS ("About") + " " + JucePlugin_Name + "...");

    juce::Component::SafePointer<TarveloStandaloneWindow> window (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [window] (int result) {
        if (window == nullptr || result == 0)
            return;

        if (result == aboutItem)
            window->showAbout();
        else
            window->handleMenuResult (result);
    });
}

void TarveloStandaloneWindow::showAbout()
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle (TRANS ("About") + " " + JucePlugin_Name)
                                      .withMessage (aboutText())
                                      .withButton (TRANS ("OK"))
                                      .withAssociatedComponent (this),
                                  nullptr);
}
