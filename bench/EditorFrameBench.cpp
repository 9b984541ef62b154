// What the editor costs the message thread while audio plays: a processor
// fed band-limited noise peaking at +3 dBFS (clip level -6 dB), its editor at
// a zoom, every display and the editor ticked at their own rates, and the
// areas they ask to repaint painted as a window would (cleared, then painted
// with the framework's software renderer). Prints the CPU time the ticks and
// paints took per second of audio; the audio's own time is not counted.
//   tarvelo-editor-bench [SECONDS]     20 unless given, after 45 s to fill the history
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/RepaintRecorder.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

void collectTimers (juce::Component& component, std::vector<juce::Timer*>& timers)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&component))
        timers.push_back (timer);
    for (auto* child : component.getChildren())
        collectTimers (*child, timers);
}

// Stereo noise through two one-pole low-passes at about 4 kHz, scaled to peak at +3 dBFS.
juce::AudioBuffer<float> makeNoise (int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    const auto a = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 4000.0 / sampleRate);
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::Random random (channel + 1);
        float y1 = 0.0f, y2 = 0.0f;
        auto* samples = noise.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            y1 = (1.0f - a) * (random.nextFloat() * 2.0f - 1.0f) + a * y1;
            y2 = (1.0f - a) * y1 + a * y2;
            samples[i] = y2;
        }
        const auto peak = noise.getMagnitude (channel, 0, numSamples);
        noise.applyGain (channel, 0, numSamples, juce::Decibels::decibelsToGain (3.0f) / peak);
    }
    return noise;
}

double measure (int zoomPercent, int seconds)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int framesPerSecond = 30;
    constexpr int warmUpSeconds = 45;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == "clipLevel")
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (-6.0f));

    // The zoom is part of the saved state the editor reads when it opens.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        xml->setAttribute ("uiZoomPct", zoomPercent);
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    juce::Component window;
    window.setVisible (true);
    window.setBounds (editor->getLocalBounds());
    window.addAndMakeVisible (*editor);
    auto* recorder = new RepaintRecorder();
    window.setCachedComponentImage (recorder);

    std::vector<juce::Timer*> timers;
    collectTimers (*editor, timers);
    std::vector<double> dueMs (timers.size(), 0.0);

    juce::Image screen (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    recorder->dirty.add (editor->getLocalBounds());

    const auto noise = makeNoise ((int) sampleRate * 4, sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int noisePosition = 0, samplesDone = 0;
    double editorCpu = 0.0;

    const auto totalFrames = (warmUpSeconds + seconds) * framesPerSecond;
    for (int frame = 0; frame < totalFrames; ++frame)
    {
        // The audio due by this frame, in the device's blocks.
        const auto samplesDue = (int) ((double) (frame + 1) * sampleRate / framesPerSecond);
        for (; samplesDone + blockSize <= samplesDue; samplesDone += blockSize)
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, noise, channel, noisePosition, blockSize);
            noisePosition = (noisePosition + blockSize) % (noise.getNumSamples() - blockSize);
            processor->processBlock (block, midi);
        }

        const auto start = threadCpuSeconds();
        const auto nowMs = (double) frame * 1000.0 / framesPerSecond;
        for (size_t i = 0; i < timers.size(); ++i)
        {
            if (nowMs + 0.5 < dueMs[i])
                continue;
            timers[i]->timerCallback();
            dueMs[i] = nowMs + juce::jmax (1, timers[i]->getTimerInterval());
        }

        if (! recorder->dirty.isEmpty())
        {
            for (const auto& area : recorder->dirty)
                screen.clear (area.getIntersection (screen.getBounds()));
            juce::Graphics g (screen);
            if (g.reduceClipRegion (recorder->dirty))
                editor->paintEntireComponent (g, false);
            recorder->dirty.clear();
        }
        if (frame >= warmUpSeconds * framesPerSecond)
            editorCpu += threadCpuSeconds() - start;
    }

    window.removeChildComponent (editor.get());
    editor = nullptr;
    processor->releaseResources();
    return editorCpu / seconds;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    const auto seconds = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 20;

    for (const auto zoom : { 100, 200 })
        std::printf ("zoom %d %%: editor %.4f CPU s per s of audio (%d s)\n", zoom, measure (zoom, seconds), seconds);
    return 0;
}
