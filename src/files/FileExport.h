#pragma once

#include "engine/TarveloAudioProcessor.h"
#include "files/InputAudioFile.h"
#include "files/OutputAudioFile.h"
#include "files/RenderReport.h"
#include "files/Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

// One audio file rendered through a processor into another, the way both
// tarvelo-cli render and the app's Export do it: the files checked, the input
// opened, the output written beside its target under a temporary name,
// rendered by a Renderer, the report filled in, and only then the output
// moved into place. The steps are separate so a caller can do its own work
// between them (the command line writes a state file before the output is
// opened); run() does them all in order.
//
// On a failure or a cancel before commit() the temporary file is removed as
// the FileExport goes, and an old file at the target stays as it was.
class FileExport
{
public:
    struct Options
    {
        Renderer::Options render;
        int oggQuality = 8; // 0 to 10, the encoder's own scale
        OutputAudioFile::SampleFormat sampleFormat = OutputAudioFile::SampleFormat::automatic;
    };

    // input may be juce::File() when a reader is given by useInput().
    FileExport (const juce::File& input, const juce::File& output, const Options& options);

    // Before anything is opened: the input (unless it is juce::File()) is an
    // existing file and not the output, and the output is nothing yet or a
    // regular file (replacing a pipe, a device or a folder would lose it).
    static juce::Result checkFiles (const juce::File& input, const juce::File& output);

    // Opens the input file; or takes a reader of something that is no file,
    // named in the report by name.
    juce::Result openInput();
    void useInput (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& name);

    // Prepares processor for the input (render() does it otherwise). Done
    // before openOutput(), the temporary output appears only once rendering
    // can start, and a cancel is answered from then on within a block.
    juce::Result prepare (TarveloAudioProcessor& processor);

    // The temporary output, in the input's rate and channels.
    juce::Result openOutput();

    // Renders the whole input through processor, as set up, and fills the
    // report with what it measured and what was written.
    juce::Result render (TarveloAudioProcessor& processor, RenderReport& report, const std::atomic<bool>& cancelled,
                         const std::function<void (double)>& progress);

    // Moves the finished output into place.
    juce::Result commit();

    // All of the above, in order.
    juce::Result run (TarveloAudioProcessor& processor, RenderReport& report, const std::atomic<bool>& cancelled,
                      const std::function<void (double)>& progress);

    // The output as it is written, until commit() renames it.
    juce::File getTemporaryFile() const { return output.getTemporaryFile(); }

    // Replacing a pipe, a device or a folder by a regular file would lose it
    // (a rename over an empty folder removes it): only a regular file, or
    // nothing, may be written over.
    static juce::Result checkReplaceable (const juce::File& file);

    // The path in double quotes, as messages name files.
    static juce::String quoted (const juce::File& file);

private:
    juce::File inputFile;
    juce::File outputFile;
    Options options;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String inputName;
    InputAudioFile::Details inputDetails;
    OutputAudioFile output;
    std::unique_ptr<Renderer> renderer;
    TarveloAudioProcessor* renderedBy = nullptr; // the processor renderer drives

    Renderer& rendererFor (TarveloAudioProcessor& processor);

    JUCE_DECLARE_NON_COPYABLE (FileExport)
};
