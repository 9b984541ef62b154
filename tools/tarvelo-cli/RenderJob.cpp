#include "tarvelo-cli/RenderJob.h"

#include "engine/presets/PresetLibrary.h"
#include "engine/TarveloAudioProcessor.h"
#include "files/CheckedFileOutputStream.h"
#include "files/FileSystemEntry.h"
#include "files/InputAudioFile.h"
#include "files/OutputAudioFile.h"
#include "files/ParameterAutomation.h"
#include "files/Renderer.h"
#include "files/VorbisBitRate.h"
#include "tarvelo-cli/DemoSignal.h"
#include "tarvelo-cli/ProcessorSettings.h"

#include <optional>

namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// Replacing a pipe, a device or a folder by a regular file would lose it (a
// rename over an empty folder removes it): only a regular file is replaced.
juce::Result checkReplaceable (const juce::File& file)
{
    if (const auto kind = FileSystemEntry::describeIfNotRegular (file); kind.isNotEmpty())
        return juce::Result::fail ("cannot write " + quoted (file) + ": it is " + kind + "; only a regular file is replaced");

    return juce::Result::ok();
}

juce::Result checkFiles (const RenderRequest& request)
{
    if (! request.useDemoSignal)
    {
        if (request.input.isDirectory())
            return juce::Result::fail ("the input " + quoted (request.input) + " is a folder");

        if (! request.input.existsAsFile())
            return juce::Result::fail ("input file not found: " + quoted (request.input));

        if (OutputAudioFile::isSameFile (request.input, request.output))
            return juce::Result::fail ("the output " + quoted (request.output) + " is the input file; choose another output file");
    }

    if (auto replaceable = checkReplaceable (request.output); replaceable.failed())
        return replaceable;

    if (! request.force && OutputAudioFile::isReadOnly (request.output))
        return juce::Result::fail ("the output " + quoted (request.output) + " is read-only; --force replaces it");

    if (request.saveStateFile != juce::File())
    {
        if (OutputAudioFile::isSameFile (request.saveStateFile, request.output)
            || (! request.useDemoSignal && OutputAudioFile::isSameFile (request.saveStateFile, request.input)))
            return juce::Result::fail ("--save-state must name a file other than the input and the output");

        if (! request.saveStateFile.getParentDirectory().isDirectory())
            return juce::Result::fail ("folder for --save-state does not exist: "
                                       + quoted (request.saveStateFile.getParentDirectory()));

        if (auto replaceable = checkReplaceable (request.saveStateFile); replaceable.failed())
            return replaceable;
    }

    if (request.savePresetName.isNotEmpty())
        return PresetLibrary().checkName (request.savePresetName);

    return juce::Result::ok();
}

juce::Result openInput (const RenderRequest& request, std::unique_ptr<juce::AudioFormatReader>& reader,
                        InputAudioFile::Details& details)
{
    if (request.useDemoSignal)
    {
        reader = std::make_unique<DemoSignal>();
        return juce::Result::ok();
    }

    return InputAudioFile::open (request.input, reader, &details);
}

// The saved state goes beside its target under a temporary name first, so it
// appears only once the render has succeeded.
juce::Result prepareStateFile (TarveloAudioProcessor& processor, const juce::File& target,
                               std::optional<juce::TemporaryFile>& pending)
{
    if (target == juce::File())
        return juce::Result::ok();

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    pending.emplace (target, OutputAudioFile::temporaryFileBeside (target));

    auto outcome = std::make_shared<CheckedFileOutputStream::Outcome>();
    CheckedFileOutputStream (pending->getFile(), outcome).write (state.getData(), state.getSize());

    if (outcome->result.failed())
        return juce::Result::fail ("cannot write the state file " + quoted (target) + ": " + outcome->result.getErrorMessage());

    return juce::Result::ok();
}
} // namespace

namespace RenderJob
{
juce::Result run (const RenderRequest& request, RenderReport& report, const std::atomic<bool>& cancelled,
                  const std::function<void (double)>& progress)
{
    if (auto checked = checkFiles (request); checked.failed())
        return checked;

    auto processor = std::make_unique<TarveloAudioProcessor>();

    if (auto parameters = ProcessorSettings::apply (*processor, request.preset, request.stateFile, request.assignments);
        parameters.failed())
        return parameters;

    ParameterAutomation automation;

    for (const auto& lane : request.automations)
        if (auto added = automation.add (*processor, lane); added.failed())
            return added;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    InputAudioFile::Details input;

    if (auto opened = openInput (request, reader, input); opened.failed())
        return opened;

    // Taken before rendering: the render switches settings for its own ends.
    const auto presetDocument = processor->getEditSession().createPresetDocument();
    std::optional<juce::TemporaryFile> pendingState;

    if (auto state = prepareStateFile (*processor, request.saveStateFile, pendingState); state.failed())
        return state;

    OutputAudioFile output (request.output);

    if (auto opened = output.open (formats, reader->sampleRate, static_cast<int> (reader->numChannels),
                                   static_cast<int> (reader->bitsPerSample), reader->usesFloatingPointData,
                                   request.oggQuality);
        opened.failed())
        return opened;

    Renderer::Options options;
    options.blockSize = request.blockSize;
    options.realtime = request.realtime;
    options.compensateLatency = request.compensateLatency;
    options.measureTruePeak = request.report;
    options.measureLoudness = request.report;
    options.automation = automation.isEmpty() ? nullptr : &automation;
    Renderer renderer (*processor, options);

    if (auto rendered = renderer.render (*reader, output.getWriter(), report, cancelled, progress); rendered.failed())
        return rendered;

    report.inputName = request.useDemoSignal ? juce::String ("(built-in demo signal)") : request.input.getFullPathName();
    report.outputPath = request.output.getFullPathName();
    report.outputFormat = output.getFormatName();
    report.outputBitsPerSample = static_cast<int> (output.getWriter().getBitsPerSample());
    report.outputIsFloatingPoint = output.getWriter().isFloatingPoint();

    if (output.getFormatName() == "Ogg-Vorbis")
        report.outputNominalBitRate = VorbisBitRate::nominalBitsPerSecond (request.oggQuality, static_cast<int> (reader->numChannels),
                                                                           reader->sampleRate);
    report.inputClaimedLengthSamples = request.useDemoSignal ? -1 : input.claimedLength;
    report.warnings.addArray (input.warnings);
    report.addWarnings();

    // The state and preset first: a failure after the output is in place would leave it behind.
    if (pendingState.has_value() && ! pendingState->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the state file into place as " + quoted (request.saveStateFile));

    if (request.savePresetName.isNotEmpty())
        if (auto saved = PresetLibrary().save (request.savePresetName, presetDocument); saved.failed())
            return saved;

    if (auto committed = output.commit(); committed.failed())
        return committed;

    return juce::Result::ok();
}
} // namespace RenderJob
