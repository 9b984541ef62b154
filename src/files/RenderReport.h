#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What a render measured and what it ran with, printed as one JSON object by
// --report. Levels are linear here; the JSON gives them in dB.
struct RenderReport
{
    juce::String inputName;
    juce::String outputPath;
    juce::String outputFormat;
    int outputBitsPerSample = 0;
    bool outputIsFloatingPoint = false;
    int outputNominalBitRate = 0; // Ogg Vorbis: the bits per second the encoder aims at; 0 for PCM formats

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 inputLengthSamples = 0;         // what the input held and was rendered
    juce::int64 inputClaimedLengthSamples = -1; // what its header claims; -1 when it claims none
    juce::int64 inputReplacedSamples = 0;       // damaged frames the decoder gave as silence
    int inputDamagedPlaces = 0;                 // places where the decoder met damaged data
    juce::int64 outputLengthSamples = 0;

    float inputPeak = 0.0f;
    double inputRms = 0.0;
    double inputTruePeak = 0.0;
    float outputPeak = 0.0f;
    double outputRms = 0.0;
    double outputTruePeak = 0.0;
    double outputReconstructedTruePeak = 0.0; // through ReconstructedPeakMeter's long filter
    // ITU-R BS.1770-4 integrated loudness and EBU Tech 3342 loudness range;
    // none when the gates leave nothing (silence, too short) or not measured.
    std::optional<double> inputIntegratedLufs;
    std::optional<double> outputIntegratedLufs;
    std::optional<double> inputLoudnessRangeLu;
    std::optional<double> outputLoudnessRangeLu;
    bool loudnessBelowLowestRate = false; // not measured: the K-weighting needs a higher rate
    juce::int64 outputSamplesAboveFullScale = 0;
    juce::int64 inputNonFiniteSamples = 0;
    juce::int64 outputNonFiniteSamples = 0;

    float maxPeakReductionDb = 0.0f;
    float maxRmsReductionDb = 0.0f;

    int latencySamples = 0; // at the start, the one compensated

    // Where automation changed the latency: the first sample of the block
    // (in the input's time) and the latency from there on.
    struct LatencyChange
    {
        juce::int64 atSample;
        int latencySamples;
    };
    std::vector<LatencyChange> latencyChanges;
    bool latencyCompensated = true;
    bool realtime = false;
    int blockSize = 0;
    juce::String oversampling; // the choice in effect, e.g. "x64"
    int oversamplingFactor = 1;
    juce::String filterType;
    juce::String filterSteepness;
    float filterCutoffPercent = 0.0f;
    double renderSeconds = 0.0;

    // What Learn recommended for "Gain (Out)", when it was on during the render.
    bool assistantOn = false;
    bool matchedBypass = false; // the output was the input at the processed output's loudness
    std::optional<float> recommendedOutputGainDb;

    // What the user should know about a render that still succeeded, one
    // line each, for stderr and the report.
    juce::StringArray warnings;

    // Notes on the input's integrity and the output's clipping in warnings.
    void addWarnings();

    juce::var toVar() const;
    juce::String toJson() const;

    // For a person: the input's and the output's levels and loudness, one
    // line each, then the warnings; the figures rounded as in toVar().
    juce::String toSummary() const;
};
