/*
 * Runs audio through the processor block by block, writes the result and measures both sides for a
 * RenderReport. render() prepares the processor through prepareFor() unless that is already done,
 * then repeats: apply automation, read, measure the input, process in place, drop the leading
 * latency, write, measure what was written. The loop covers the input plus the processor's
 * latency, so that what the filters still hold comes out too. position counts the frames given to
 * the processor and ties these steps together. Failures come back as a juce::Result, before the
 * levels are filled in.
 */
#include "files/Renderer.h"

#include "engine/analysis/LoudnessHistory.h"
#include "engine/analysis/LoudnessMeter.h"
#include "files/SignalStatistics.h"
#include "files/ReconstructedPeakMeter.h"
#include "files/TruePeakMeter.h"

#include "files/StreamedAudioReader.h"

#include <algorithm>
#include <optional>

Renderer::Renderer (TarveloAudioProcessor& p, const Options& o)
    : processor (p), options (o)
{
    // A precondition: a block of 0 samples ends the loop in render(), so a block size of 0 would
    // render nothing.
    jassert (options.blockSize > 0);
}

juce::Result Renderer::prepare (double sampleRate, int numChannels)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor does not take " + juce::String (numChannels) + " channel(s)");

    // Mode, rate and block size are set before prepareToPlay() so that the processor can look them
    // up while it prepares.
    processor.setNonRealtime (! options.realtime);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);
    return juce::Result::ok();
}

juce::Result Renderer::prepareFor (const juce::AudioFormatReader& reader)
{
    // render() calls this too, so a preparation that succeeded is not repeated. A later reader
    // needs the rate and channel count of the first, as neither is checked again. After a failure
    // prepared stays false and the next call tries anew.
    if (prepared)
        return juce::Result::ok();

    const auto numChannels = static_cast<int> (reader.numChannels);

    // render() relies on this limit: its array of output pointers has two entries.
    if (numChannels < 1 || numChannels > 2)
        return juce::Result::fail ("only mono and stereo can be rendered, not " + juce::String (numChannels) + " channels");

    // Automated parameters start at their values for the first sample, so
    // that the processor is prepared for them.
    if (options.automation != nullptr)
        options.automation->applyAt (0.0);

    if (auto preparation = prepare (reader.sampleRate, numChannels); preparation.failed())
        return preparation;

    prepared = true;
    return juce::Result::ok();
}

void Renderer::describeSettings (RenderReport& report) const
{
    // Reads the parameters as they stand; render() calls this after its loop, so an automated
    // setting is reported with its last value.
    const auto& parameters = processor.getTarveloParameters();
    const auto& oversampling = options.realtime ? parameters.oversamplingRT : parameters.oversamplingOffline;

    report.realtime = options.realtime;
    report.blockSize = options.blockSize;
    report.oversampling = oversampling.getCurrentValueAsText();
    // The parameter gives a power of two: 0 is a factor of 1, 6 a factor of 64.
    report.oversamplingFactor = 1 << static_cast<int> (parameters.oversamplingFactor (! options.realtime));
    report.filterType = parameters.filterType.getCurrentValueAsText();
    report.filterSteepness = parameters.filterSteepness.getCurrentValueAsText();
    report.filterCutoffPercent = parameters.filterCutoff.get();
}

juce::Result Renderer::render (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer, RenderReport& report,
                               const std::atomic<bool>& cancelled, const std::function<void (double)>& progress)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto numChannels = static_cast<int> (reader.numChannels);

    if (auto preparation = prepareFor (reader); preparation.failed())
        return preparation;

    // The latency at the start is the one compensated. Automation that
    // changes it moves the output after the change by the difference, and the
    // filters are flushed for the latency at the end.
    const auto initialLatency = processor.getLatencySamples();
    auto latency = initialLatency;
    // Fixed for the whole render, while latency follows the processor. The output gets input
    // length + latency - dropped frames: with compensation, the input's own length if nothing
    // changes, or 50 more if the latency grows from 100 to 150.
    const juce::int64 dropped = options.compensateLatency ? initialLatency : 0;
    juce::int64 written = 0;

    // A FLAC or Ogg Vorbis stream ends where its decoder runs dry, which its
    // header's claim only estimates; other readers know their length.
    auto* streamed = dynamic_cast<StreamedAudioReader*> (&reader);
    // Empty while the end is unknown; the loop then asks for full blocks until the stream reports
    // its end.
    std::optional<juce::int64> inputLength;

    if (streamed == nullptr)
        inputLength = reader.lengthInSamples;

    const auto expectedLength = streamed != nullptr ? juce::jmax ((juce::int64) 0, streamed->getClaimedLength()) : reader.lengthInSamples;

    juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    SignalStatistics inputLevels, outputLevels;
    TruePeakMeter truePeak (numChannels), inputTruePeak (numChannels);
    ReconstructedPeakMeter reconstructedPeak (numChannels);
    LoudnessMeter inputLoudness, outputLoudness;
    LoudnessHistory inputLoudnessHistory, outputLoudnessHistory;

    // Where the K-weighting is not defined the loudness stays unmeasured.
    const auto measureLoudness = options.measureLoudness && reader.sampleRate >= LoudnessMeter::lowestSampleRate;
    report.loudnessBelowLowestRate = options.measureLoudness && ! measureLoudness;

    if (measureLoudness)
    {
        inputLoudness.prepare (reader.sampleRate, numChannels, &inputLoudnessHistory);
        outputLoudness.prepare (reader.sampleRate, numChannels, &outputLoudnessHistory);
    }

    auto maxPeakReduction = 0.0f;
    auto maxRmsReduction = 0.0f;
    juce::int64 position = 0;

    // The input, then silence to flush the filters.
    while (! inputLength.has_value() || position < *inputLength + latency)
    {
        if (cancelled.load())
            return juce::Result::fail ("interrupted");

        // Values change at block edges, so a smaller block size follows the automation more
        // closely.
        if (options.automation != nullptr)
            options.automation->applyAt (static_cast<double> (position) / reader.sampleRate);

        // With 1000 input samples, a latency of 100 and blocks of 512, the blocks are 512, 512 and
        // 76 long and take 512, 488 and 0 samples from the input; the rest is silence.
        auto numSamples = static_cast<int> (inputLength.has_value() ? std::min<juce::int64> (options.blockSize, *inputLength + latency - position)
                                                                    : options.blockSize);
        auto numFromInput = static_cast<int> (std::clamp<juce::int64> (inputLength.value_or (position + numSamples) - position, 0, numSamples));
        // The buffer still holds the processed output of the block before, which must not enter
        // the flush as if it were input.
        buffer.clear (0, numSamples);

        if (numFromInput > 0)
        {
            if (! reader.read (buffer.getArrayOfWritePointers(), numChannels, position, numFromInput))
                return juce::Result::fail ("cannot read the input at sample " + juce::String (position));

            // The length becomes known in the middle of a block, so both counts are cut back. At
            // position 1024 with blocks of 512, 1300 frames decoded and a latency of 100, 276
            // samples count as input and 376 are processed.
            if (streamed != nullptr && streamed->hasEnded())
            {
                inputLength = streamed->getFramesDecoded();
                numFromInput = static_cast<int> (std::clamp<juce::int64> (*inputLength - position, 0, numFromInput));
                numSamples = static_cast<int> (std::min<juce::int64> (numSamples, *inputLength + latency - position));
            }

            inputLevels.add (buffer.getArrayOfReadPointers(), numChannels, numFromInput);

            if (options.measureTruePeak)
                inputTruePeak.add (buffer.getArrayOfReadPointers(), numChannels, numFromInput);

            if (measureLoudness)
                inputLoudness.process (buffer.getArrayOfReadPointers(), numChannels, numFromInput);
        }

        // Reached when a stream turns out to have ended exactly at position and there is no
        // latency to flush.
        if (numSamples == 0)
            break;

        // Refers to the buffer's memory without copying, so processBlock() overwrites the input;
        // the input meters have to run before it.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);
        processor.processBlock (block, midi);
        processor.announceLatency();

        // Updating latency also moves the loop's end, so the flush is as long as the filters now
        // need.
        if (processor.getLatencySamples() != latency)
        {
            latency = processor.getLatencySamples();
            report.latencyChanges.push_back ({ position, latency });
        }

        maxPeakReduction = juce::jmax (maxPeakReduction, processor.getAnalysisFeed().peakReductionDb().load());
        maxRmsReduction = juce::jmax (maxRmsReduction, processor.getAnalysisFeed().rmsReductionDb().load());

        // The latency can span several blocks: with 700 to drop and blocks of 512, the skips are
        // 512, 188 and then 0.
        const auto skip = static_cast<int> (std::clamp<juce::int64> (dropped - position, 0, numSamples));
        const auto numToWrite = numSamples - skip;

        if (numToWrite > 0)
        {
            const float* channels[2] {};

            for (int channel = 0; channel < numChannels; ++channel)
                channels[channel] = block.getReadPointer (channel, skip);

            if (! writer.writeFromFloatArrays (channels, numChannels, numToWrite))
                return juce::Result::fail ("cannot write the output (is the disk full?)");

            // The output meters see the same frames as the writer, without the dropped ones.
            outputLevels.add (channels, numChannels, numToWrite);
            written += numToWrite;

            if (options.measureTruePeak)
            {
                truePeak.add (channels, numChannels, numToWrite);
                reconstructedPeak.add (channels, numChannels, numToWrite);
            }

            if (measureLoudness)
                outputLoudness.process (channels, numChannels, numToWrite);
        }

        position += numSamples;

        if (progress)
        {
            // Until a stream ends, its header's claim stands in for the length. The claim can be
            // too low, so the fraction is held at 1.0, and a total of 0 counts as done.
            const auto total = inputLength.value_or (expectedLength) + latency;
            progress (total > 0 ? std::min (1.0, static_cast<double> (position) / static_cast<double> (total)) : 1.0);
        }
    }

    const auto renderedInput = inputLength.value_or (position);

    processor.releaseResources();
    // The meters are finished before their peaks are read below, or a peak near the last samples
    // could be missed. Without measureTruePeak, reconstructedPeak has had nothing but silence and
    // stays at 0, which the report prints as null.
    truePeak.finish();
    inputTruePeak.finish();
    reconstructedPeak.finish();

    report.sampleRate = reader.sampleRate;
    report.numChannels = numChannels;
    report.inputLengthSamples = renderedInput;
    report.outputLengthSamples = written;

    if (streamed != nullptr)
    {
        report.inputReplacedSamples = streamed->getFramesReplaced();
        report.inputDamagedPlaces = streamed->getDamagedPlaces();
    }

    report.inputPeak = inputLevels.getPeak();
    report.inputRms = inputLevels.getRms();
    report.outputPeak = outputLevels.getPeak();
    report.outputRms = outputLevels.getRms();
    report.inputTruePeak = inputTruePeak.getTruePeak();
    report.outputTruePeak = truePeak.getTruePeak();
    report.outputReconstructedTruePeak = reconstructedPeak.getPeak();
    report.outputSamplesAboveFullScale = outputLevels.getSamplesAboveFullScale();
    report.inputIntegratedLufs = inputLoudnessHistory.getIntegratedLufs();
    report.outputIntegratedLufs = outputLoudnessHistory.getIntegratedLufs();
    report.inputLoudnessRangeLu = inputLoudnessHistory.getLoudnessRangeLu();
    report.outputLoudnessRangeLu = outputLoudnessHistory.getLoudnessRangeLu();
    report.inputNonFiniteSamples = inputLevels.getNonFiniteSamples();
    report.outputNonFiniteSamples = outputLevels.getNonFiniteSamples();
    report.maxPeakReductionDb = maxPeakReduction;
    report.maxRmsReductionDb = maxRmsReduction;
    report.latencySamples = initialLatency;
    report.latencyCompensated = options.compensateLatency;
    describeSettings (report);
    report.assistantOn = processor.getTarveloParameters().assistant.get();
    report.matchedBypass = processor.getTarveloParameters().matchedBypass.get();

    // Without a recommendation the optional stays empty, and the report shows null for it.
    if (report.assistantOn && processor.getAssistant().hasRecommendation())
        report.recommendedOutputGainDb = processor.getAssistant().recommendedGainDb();

    // Covers reading, processing, writing and metering, and the preparation too if render() had to
    // do it.
    report.renderSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    return juce::Result::ok();
}
