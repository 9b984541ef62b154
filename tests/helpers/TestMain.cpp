#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's message manager and GUI singletons exist for the whole run,
// so timers, editors and images work inside tests.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
