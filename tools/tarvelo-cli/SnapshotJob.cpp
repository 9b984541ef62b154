/*
 * Pictures the plug-in editor without a window and stores the image as a PNG. The run function
 * checks the output path, applies the settings and zoom, and opens a temporary file; capture then
 * builds the editor, optionally feeds it the demo signal, and lets its timers run on a simulated
 * clock before the picture is taken. The file replaces the target only after the stream has closed
 * without an error.
 */
#include "tarvelo-cli/SnapshotJob.h"

#include "editor/TarveloAudioProcessorEditor.h"
#include "files/CheckedFileOutputStream.h"
#include "files/FileSystemEntry.h"
#include "files/OutputAudioFile.h"
#include "tarvelo-cli/DemoSignal.h"
#include "tarvelo-cli/ProcessorSettings.h"
#include "tarvelo-cli/SimulatedTimers.h"

namespace
{
constexpr int demoBlockSize = 512;

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::Result checkOutput (const juce::File& output)
{
    // The comparison ignores case, so a name ending in .PNG passes too.
    if (! output.hasFileExtension ("png"))
        return juce::Result::fail ("cannot write " + quoted (output) + ": unsupported output type \""
                                   + output.getFileExtension() + "\" (a snapshot is a .png)");

    if (! output.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: " + quoted (output.getParentDirectory()));

    if (const auto kind = FileSystemEntry::describeIfNotRegular (output); kind.isNotEmpty())
        return juce::Result::fail ("cannot write " + quoted (output) + ": it is " + kind + "; only a regular file is replaced");

    return juce::Result::ok();
}

// Each block is processed first and the timers then run for that block's duration, so the displays
// refresh from audio already played.
void playDemoSignal (TarveloAudioProcessor& processor, SimulatedTimers& timers)
{
    DemoSignal demo;
    processor.setRateAndBufferSizeDetails (demo.sampleRate, demoBlockSize);
    processor.prepareToPlay (demo.sampleRate, demoBlockSize);

    juce::AudioBuffer<float> buffer (static_cast<int> (demo.numChannels), demoBlockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < demo.lengthInSamples; start += demoBlockSize)
    {
        const auto length = static_cast<int> (std::min<juce::int64> (demoBlockSize, demo.lengthInSamples - start));
        // The last block may be shorter: 1200 samples would run as 512, 512 and 176. The processor
        // takes the length from the buffer, so the buffer is resized; the final true reuses its
        // memory instead of allocating again.
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        demo.read (&buffer, 0, length, start, true, true);
        processor.processBlock (buffer, midi);
        // A full block at 48 kHz moves the clock by 1000 * 512 / 48000, about 10.7 ms.
        timers.advance (1000.0 * length / demo.sampleRate);
    }

    processor.releaseResources();
}

} // namespace

namespace SnapshotJob
{
juce::Image capture (TarveloAudioProcessor& processor, bool playDemo)
{
    TarveloAudioProcessorEditor editor (processor);
    // Built after the editor because it collects only timers that are already running. It keeps
    // plain pointers to them, and being declared second it is destroyed before the editor.
    SimulatedTimers timers (editor);

    if (playDemo)
        playDemoSignal (processor, timers);

    timers.advance (settleMs);
    return editor.createComponentSnapshot (editor.getLocalBounds()).convertedToFormat (juce::Image::RGB);
}

juce::Result run (const SnapshotRequest& request)
{
    if (auto checked = checkOutput (request.output); checked.failed())
        return checked;

    TarveloAudioProcessor processor;

    if (auto settings = ProcessorSettings::apply (processor, request.preset, request.stateFile, request.assignments); settings.failed())
        return settings;

    // Comes after the settings, so a requested zoom replaces one from the state file, and before
    // capture, which builds the editor.
    if (request.zoomPercent != 0)
        processor.setZoomPercent (static_cast<double> (request.zoomPercent));

    // Written beside the target under a temporary name and moved into place
    // only when complete, so a failure leaves nothing behind.
    juce::TemporaryFile temporary (request.output, OutputAudioFile::temporaryFileBeside (request.output));

    auto outcome = std::make_shared<CheckedFileOutputStream::Outcome>();
    {
        // The inner scope closes the stream before the outcome is read and the file is moved; the
        // shared outcome outlives it.
        CheckedFileOutputStream stream (temporary.getFile(), outcome);

        if (! stream.openedOk())
            return juce::Result::fail ("cannot write in folder " + quoted (request.output.getParentDirectory()) + ": "
                                       + outcome->result.getErrorMessage());

        // The capture runs only once the file is open, so a folder that cannot be written is
        // reported without playing the demo.
        if (! juce::PNGImageFormat().writeImageToStream (capture (processor, request.playDemo), stream))
            return juce::Result::fail ("cannot finish " + quoted (request.output) + ": writing failed");
    }

    if (outcome->result.failed())
        return juce::Result::fail ("cannot finish " + quoted (request.output) + ": " + outcome->result.getErrorMessage());

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot move the snapshot into place as " + quoted (request.output));

    return juce::Result::ok();
}
} // namespace SnapshotJob
