#pragma once

#include "files/OutputAudioFile.h"

#include <juce_core/juce_core.h>

// What one render is asked to do, as the command line gave it.
struct RenderRequest
{
    juce::File input; // unused when useDemoSignal is set
    bool useDemoSignal = false;
    juce::File output;
    juce::StringArray assignments; // "ID=VALUE", applied in order after the state file
    juce::StringArray automations; // "ID=T:V,T:V...", one per parameter
    juce::File stateFile;          // none when it is juce::File()
    juce::String preset;           // a preset's name or file, applied first; none when empty
    juce::String savePresetName;   // the user preset to save the settings as; none when empty
    juce::File saveStateFile;      // none when it is juce::File()
    bool realtime = false;
    int blockSize = 512;
    bool compensateLatency = true;
    bool report = false;
    bool force = false; // replace a read-only output

    // Vorbis quality, 0 to 10. 8 is about 256 kbit/s for stereo at 44.1 kHz,
    // transparent for a reference copy of a master; the encoder's lowest (0,
    // about 64 kbit/s) is audibly worse than what it was made from.
    int oggQuality = 8;
    OutputAudioFile::SampleFormat sampleFormat = OutputAudioFile::SampleFormat::automatic; // --bit-depth
};
