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

// When the zoom grows, the window is resized and moved back onto the screen
// at once. On X11 without a compositor the area the move uncovers can keep
// what the window showed before, at its old place, when the server's expose
// arrives before the framework has taken the new position; repainting the
// whole window once the move has landed draws it at its new place.
void TarveloStandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    repaint();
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
