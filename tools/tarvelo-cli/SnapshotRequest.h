#pragma once

#include <juce_core/juce_core.h>

// What one "snapshot" is asked to do, as the command line gave it.
struct SnapshotRequest
{
    juce::File output;             // a .png file
    int zoomPercent = 0;           // 0: the zoom the state carries, else 100
    juce::StringArray assignments; // "ID=VALUE", applied in order after the state file
    juce::File stateFile;          // none when it is juce::File()
    juce::String preset;           // a preset's name or file, applied first; none when empty
    bool playDemo = false;

    // The zooms the editor offers, as "75", "100", ...
    static juce::StringArray zoomPercentages();
};
