/*
 * Turns the plain figures of a render into text. addWarnings() appends sentences on the input's
 * integrity and the output's clipping, toVar() builds the JSON tree that toJson() prints, and
 * toSummary() writes a few lines for a person. addWarnings() has to run before the others, or its
 * notes are absent from what they print. Linear levels become dB in decibels(), and both outputs
 * use the same helpers, so their figures agree. A figure without a value travels as a void var.
 */
#include "files/RenderReport.h"

#include "engine/analysis/LoudnessMeter.h"

#include <cmath>

namespace
{
// A figure that rounds to zero from below would print as -0.0.
double rounded (double value, double unit)
{
    // Gives the nearest multiple of unit: -0.004 with unit 0.01 becomes round(-0.4), which is
    // -0.0, and adding 0.0 makes that 0.0.
    return std::round (value / unit) * unit + 0.0;
}

// Digital silence has no level in dB; JSON has no infinity, so it is null.
juce::var decibels (double linear)
{
    // Written as a negation so that NaN, for which linear > 0.0 is false, gives null too and does
    // not reach log10.
    if (! (linear > 0.0))
        return {};

    // 20 log10 counted in hundredths of a dB: 0.5 gives -602.06, rounded to -602, hence -6.02.
    return std::round (2000.0 * std::log10 (linear)) / 100.0 + 0.0;
}

// A figure that can be undefined is null then.
juce::var roundedOrNull (const std::optional<double>& value, double unit)
{
    return value.has_value() ? juce::var (rounded (*value, unit)) : juce::var();
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var made from this pointer holds a reference and frees the object with the last one.
    // Copies of the var share the object, so toVar() can still add properties to what this
    // returned.
    auto* result = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        result->setProperty (name, value);

    return juce::var (result);
}
} // namespace

void RenderReport::addWarnings()
{
    const auto frames = [] (juce::int64 count) { return juce::String (count) + (count == 1 ? " frame" : " frames"); };

    // A claim of -1 means the header made none, and an equal claim needs no note, so both stay
    // silent. With 1000 claimed and 900 held the first branch speaks; with 900 claimed and 1000
    // held, the second.
    if (inputClaimedLengthSamples >= 0 && inputClaimedLengthSamples > inputLengthSamples)
        warnings.add ("the input gave " + juce::String (inputLengthSamples) + " of the "
                      + frames (inputClaimedLengthSamples) + " its header claims; what it held was rendered");
    else if (inputClaimedLengthSamples >= 0 && inputClaimedLengthSamples < inputLengthSamples)
        warnings.add ("the input holds " + frames (inputLengthSamples) + ", more than the "
                      + juce::String (inputClaimedLengthSamples) + " its header claims; all of them were rendered");

    // Frames replaced by silence and data skipped are told apart: 2 places with no replaced
    // samples reads "damaged in 2 places: the decoder skipped what it could not read".
    if (inputDamagedPlaces > 0)
        warnings.add ("the input is damaged in " + juce::String (inputDamagedPlaces)
                      + (inputDamagedPlaces == 1 ? " place: " : " places: ")
                      + (inputReplacedSamples > 0 ? frames (inputReplacedSamples) + " the decoder could not recover were rendered as silence"
                                                  : juce::String ("the decoder skipped what it could not read")));

    if (loudnessBelowLowestRate)
        warnings.add ("loudness is not measured at " + juce::String (std::llround (sampleRate)) + " Hz: its K-weighting needs "
                      + juce::String (std::llround (LoudnessMeter::lowestSampleRate)) + " Hz or more, so the loudness figures are null");

    // The bit rate is tested first because a lossy output has no bit depth to name; there the
    // clipping is left to the player. Floating-point output holds values above full scale, so it
    // gets no note.
    if (outputSamplesAboveFullScale > 0 && outputNominalBitRate > 0)
        warnings.add (juce::String (outputSamplesAboveFullScale)
                      + " samples above 0 dBFS went into the Ogg Vorbis output; a player that decodes it to integer samples clips them");
    else if (outputSamplesAboveFullScale > 0 && ! outputIsFloatingPoint)
        warnings.add (juce::String (outputSamplesAboveFullScale) + " samples above 0 dBFS were clipped by the "
                      + juce::String (outputBitsPerSample) + "-bit output");
}

juce::var RenderReport::toVar() const
{
    // The claimed length can be missing, so its -1 is written as null; the other counts are plain
    // numbers, where 0 means none.
    const auto input = object ({ { "file", inputName },
                                 { "sampleRate", sampleRate },
                                 { "channels", numChannels },
                                 { "lengthSamples", inputLengthSamples },
                                 { "claimedLengthSamples", inputClaimedLengthSamples >= 0 ? juce::var (inputClaimedLengthSamples) : juce::var() },
                                 { "replacedSamples", inputReplacedSamples },
                                 { "damagedPlaces", inputDamagedPlaces },
                                 { "peakDbfs", decibels (inputPeak) },
                                 { "rmsDbfs", decibels (inputRms) },
                                 { "truePeakDbtp", decibels (inputTruePeak) },
                                 { "integratedLufs", roundedOrNull (inputIntegratedLufs, 0.01) },
                                 { "loudnessRangeLu", roundedOrNull (inputLoudnessRangeLu, 0.01) },
                                 { "nonFiniteSamples", inputNonFiniteSamples } });

    // A lossy format has no sample format, only the rate it aims at.
    const auto output = object ({ { "file", outputPath }, { "format", outputFormat } });

    if (outputNominalBitRate > 0)
    {
        // In whole kilobits: 192000 becomes 192.
        output.getDynamicObject()->setProperty ("nominalBitRateKbps", juce::roundToInt (outputNominalBitRate / 1000.0));
    }
    else
    {
        output.getDynamicObject()->setProperty ("bitsPerSample", outputBitsPerSample);
        output.getDynamicObject()->setProperty ("floatingPoint", outputIsFloatingPoint);
    }

    // Added after the format's own fields, so they follow them in the JSON. The first entry spells
    // out the pair type, from which the list's type is deduced; the others convert to it.
    for (const auto& [name, value] : { std::pair<const char*, juce::var> { "lengthSamples", outputLengthSamples },
                                       { "peakDbfs", decibels (outputPeak) },
                                       { "rmsDbfs", decibels (outputRms) },
                                       { "truePeakDbtp", decibels (outputTruePeak) },
                                       { "truePeakReconstructedDbtp", decibels (outputReconstructedTruePeak) },
                                       { "integratedLufs", roundedOrNull (outputIntegratedLufs, 0.01) },
                                       { "loudnessRangeLu", roundedOrNull (outputLoudnessRangeLu, 0.01) },
                                       { "samplesAboveFullScale", outputSamplesAboveFullScale },
                                       { "nonFiniteSamples", outputNonFiniteSamples } })
        output.getDynamicObject()->setProperty (name, value);

    const auto clipStage = object ({ { "maxPeakReductionDb", rounded (maxPeakReductionDb, 0.01) },
                                     { "maxRmsReductionDb", rounded (maxRmsReductionDb, 0.01) } });

    const auto filter = object ({ { "type", filterType },
                                  { "steepness", filterSteepness },
                                  { "cutoffPercent", rounded (filterCutoffPercent, 0.1) } });

    juce::Array<juce::var> changes;

    // A change at sample 512 of a 48000 Hz render is given as 0.010667 s. The division needs
    // sampleRate to be set whenever there are changes.
    for (const auto& change : latencyChanges)
        changes.add (object ({ { "atSeconds", rounded (static_cast<double> (change.atSample) / sampleRate, 1.0e-6) },
                               { "latencySamples", change.latencySamples } }));

    auto report = object ({ { "input", input },
                            { "output", output },
                            { "clipStage", clipStage },
                            { "latencySamples", latencySamples },
                            { "latencyCompensated", latencyCompensated },
                            { "latencyChanges", changes },
                            { "processing", realtime ? "realtime" : "offline" },
                            { "blockSize", blockSize },
                            { "oversampling", oversampling },
                            { "oversamplingFactor", oversamplingFactor },
                            { "filter", filter },
                            { "renderSeconds", rounded (renderSeconds, 0.001) },
                            { "warnings", warnings } });

    // Set "outputGain" to it and render again to bring the loudest peak to
    // the ceiling (or to 0 dBFS without it).
    if (assistantOn)
        report.getDynamicObject()->setProperty ("assistant",
                                                object ({ { "recommendedOutputGainDb",
                                                            recommendedOutputGainDb.has_value()
                                                                ? juce::var (rounded (*recommendedOutputGainDb, 0.01))
                                                                : juce::var() } }));

    // Left out when false, unlike latencyCompensated, so whoever reads the JSON has to take a
    // missing key as false.
    if (matchedBypass)
        report.getDynamicObject()->setProperty ("matchedBypass", true);

    return report;
}

juce::String RenderReport::toJson() const
{
    // Six decimals match the finest step toVar() rounds to, 1.0e-6 s in latencyChanges; a finer
    // step there would need more here.
    return juce::JSON::toString (toVar(), juce::JSON::FormatOptions().withSpacing (juce::JSON::Spacing::multiLine).withMaxDecimalPlaces (6));
}

juce::String RenderReport::toSummary() const
{
    // A level of silence is minus infinity; a loudness the gates left nothing of is none.
    const auto figure = [] (const juce::var& value, const char* unit, const char* whenNone = "none") {
        // Two decimals fit the 0.01 steps of decibels() and roundedOrNull(). A void value prints
        // whenNone alone, without the unit, which is why the callers put the unit into "-inf dBFS"
        // themselves.
        return value.isVoid() ? juce::String (whenNone) : juce::String (static_cast<double> (value), 2) + " " + unit;
    };

    const auto loudness = [&figure] (const std::optional<double>& integrated, const std::optional<double>& range) {
        return "integrated loudness " + figure (roundedOrNull (integrated, 0.01), "LUFS") + ", loudness range "
               + figure (roundedOrNull (range, 0.01), "LU");
    };

    juce::StringArray lines;
    lines.add ("Input: peak " + figure (decibels (inputPeak), "dBFS", "-inf dBFS") + ", true peak "
               + figure (decibels (inputTruePeak), "dBTP", "-inf dBTP") + ", " + loudness (inputIntegratedLufs, inputLoudnessRangeLu));
    lines.add ("Output: peak " + figure (decibels (outputPeak), "dBFS", "-inf dBFS") + ", true peak " + figure (decibels (outputTruePeak), "dBTP", "-inf dBTP")
               + ", " + loudness (outputIntegratedLufs, outputLoudnessRangeLu));

    for (const auto& warning : warnings)
        lines.add ("Warning: " + warning);

    return lines.joinIntoString ("\n");
}
