#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The framework's message manager and GUI singletons exist for the whole run,
// so timers, editors and images work inside tests.
int main (int argc, char** argv)
{
    // The tests draw into images and need no X server. With DISPLAY unset the
    // framework would try display :0 and tie the run to whatever server is
    // there, and to its going away (Xlib ends the process then); a name that
    // no server answers keeps every run, and the programs it starts, headless.
    setenv ("DISPLAY", ":tarvelo-tests-need-no-display", 1);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
