#pragma once

#include "engine/TarveloAudioProcessor.h"
#include "files/ParameterAutomation.h"
#include "files/RenderReport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

// Hosts the processor for one offline render, as a host does: the bus layout
// of the file, non-real-time mode unless asked otherwise, prepareToPlay with
// the file's sample rate, then blocks of at most blockSize samples streamed
// from the reader through the processor into the writer. Nothing but one
// block is held in memory.
//
// With latency compensation the output lines up with the input sample for
// sample and has its length: the processor's first getLatencySamples()
// samples are dropped and the input is followed by as many samples of silence
// to flush the filters. Without it the leading delay is kept and the output is
// that much longer, so nothing of the signal is lost either way. When
// automation changes the latency, the latency at the start stays the one
// compensated (see render()).
class Renderer
{
public:
    struct Options
    {
        int blockSize = 512;
        bool realtime = false;
        bool compensateLatency = true;
        bool measureTruePeak = true;               // the costliest figure of the report
        bool measureLoudness = true;               // integrated and range: keeps 8 bytes per 100 ms
        ParameterAutomation* automation = nullptr; // applied at each block's start
    };

    Renderer (TarveloAudioProcessor& processor, const Options& options);

    // Prepares the processor for the reader's rate and channels, with any
    // automation at its start. render() does it when it was not done before;
    // a caller can do it first, before it opens the output, since preparing
    // can take a while and is not cancelled.
    juce::Result prepareFor (const juce::AudioFormatReader& reader);

    // progress gets the fraction done after every block.
    juce::Result render (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer, RenderReport& report,
                         const std::atomic<bool>& cancelled, const std::function<void (double)>& progress);

private:
    juce::Result prepare (double sampleRate, int numChannels);
    void describeSettings (RenderReport& report) const;

    TarveloAudioProcessor& processor;
    Options options;
    bool prepared = false;
};
