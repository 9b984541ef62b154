/*
 * Runs one render from the request to the finished files. Paths and names are checked before a
 * processor is built, so a bad request fails early. Settings and automation are then applied, the
 * input is opened, and the preset and state are captured before the job prepares, opens its output
 * and renders. The state waits in a temporary file and the preset in memory until the render has
 * succeeded, and the job's commit is the last step.
 */
#include "tarvelo-cli/RenderJob.h"

#include "engine/presets/PresetLibrary.h"
#include "engine/TarveloAudioProcessor.h"
#include "files/CheckedFileOutputStream.h"
#include "files/FileExport.h"
#include "files/OutputAudioFile.h"
#include "files/ParameterAutomation.h"
#include "tarvelo-cli/DemoSignal.h"
#include "tarvelo-cli/ProcessorSettings.h"

#include <optional>

namespace
{
juce::Result checkFiles (const RenderRequest& request)
{
    // The demo signal has no input file, so an empty File stands for it here and again when the
    // job is built; request.input is not used in that case.
    if (auto checked = FileExport::checkFiles (request.useDemoSignal ? juce::File() : request.input, request.output);
        checked.failed())
        return checked;

    if (! request.force && OutputAudioFile::isReadOnly (request.output))
        return juce::Result::fail ("the output " + FileExport::quoted (request.output) + " is read-only; --force replaces it");

    if (request.saveStateFile != juce::File())
    {
        // One path for two files would let the saved state replace the audio. The input is
        // compared only when the request really reads one.
        if (OutputAudioFile::isSameFile (request.saveStateFile, request.output)
            || (! request.useDemoSignal && OutputAudioFile::isSameFile (request.saveStateFile, request.input)))
            return juce::Result::fail ("--save-state must name a file other than the input and the output");

        if (! request.saveStateFile.getParentDirectory().isDirectory())
            return juce::Result::fail ("folder for --save-state does not exist: "
                                       + FileExport::quoted (request.saveStateFile.getParentDirectory()));

        if (auto replaceable = FileExport::checkReplaceable (request.saveStateFile); replaceable.failed())
            return replaceable;
    }

    // Checked this early because the save itself comes after the whole render, and a refusal then
    // would waste that time.
    if (request.savePresetName.isNotEmpty())
        return PresetLibrary().checkName (request.savePresetName);

    return juce::Result::ok();
}

FileExport::Options exportOptions (const RenderRequest& request, ParameterAutomation& automation)
{
    FileExport::Options options;
    options.render.blockSize = request.blockSize;
    options.render.realtime = request.realtime;
    options.render.compensateLatency = request.compensateLatency;
    options.render.measureTruePeak = request.report;
    options.render.measureLoudness = request.report;
    // The options carry the address of the caller's object, so it must outlive the job. In run it
    // is declared before the job and therefore destroyed after it. With no lanes the pointer is
    // null.
    options.render.automation = automation.isEmpty() ? nullptr : &automation;
    options.oggQuality = request.oggQuality;
    options.sampleFormat = request.sampleFormat;
    return options;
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
    // A TemporaryFile deletes its file when destroyed. Kept in the caller's optional, it lasts
    // through the render and cleans up on an early return. With no target the optional stays
    // empty, which tells run there is nothing to move.
    pending.emplace (target, OutputAudioFile::temporaryFileBeside (target));

    // The unnamed stream is destroyed at the end of its statement, before the result is read, so
    // the outcome lives in a shared object of its own.
    auto outcome = std::make_shared<CheckedFileOutputStream::Outcome>();
    CheckedFileOutputStream (pending->getFile(), outcome).write (state.getData(), state.getSize());

    if (outcome->result.failed())
        return juce::Result::fail ("cannot write the state file " + FileExport::quoted (target) + ": " + outcome->result.getErrorMessage());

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

    FileExport job (request.useDemoSignal ? juce::File() : request.input, request.output, exportOptions (request, automation));

    // The demo job is handed a ready source and skips openInput, since it has no file to open.
    if (request.useDemoSignal)
        job.useInput (std::make_unique<DemoSignal>(), "(built-in demo signal)");
    else if (auto opened = job.openInput(); opened.failed())
        return opened;

    // Taken before rendering: the render switches settings for its own ends.
    const auto presetDocument = processor->getEditSession().createPresetDocument();
    std::optional<juce::TemporaryFile> pendingState;

    // Also done ahead of prepare and render, so the file holds the settings as requested, not as
    // the render leaves them.
    if (auto state = prepareStateFile (*processor, request.saveStateFile, pendingState); state.failed())
        return state;

    if (auto prepared = job.prepare (*processor); prepared.failed())
        return prepared;

    if (auto opened = job.openOutput(); opened.failed())
        return opened;

    // Returning here leaves an existing state file and the user presets as they were, because
    // neither has been touched yet.
    if (auto rendered = job.render (*processor, report, cancelled, progress); rendered.failed())
        return rendered;

    // The state and preset first: a failure after the output is in place would leave it behind.
    if (pendingState.has_value() && ! pendingState->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the state file into place as " + FileExport::quoted (request.saveStateFile));

    if (request.savePresetName.isNotEmpty())
        if (auto saved = PresetLibrary().save (request.savePresetName, presetDocument); saved.failed())
            return saved;

    return job.commit();
}
} // namespace RenderJob
