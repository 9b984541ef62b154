/*
 * Carries one audio file from input to finished output: check the paths, open the input, prepare
 * the renderer, open the output, render and commit. run() does this in one call and stops at the
 * first failure, and the steps can also be called singly in the same order. They share the reader,
 * the output and a renderer kept for the processor in use. A reader must be there, from openInput
 * or useInput, before prepare, openOutput or render.
 */
#include "files/FileExport.h"

#include "files/FileSystemEntry.h"
#include "files/VorbisBitRate.h"

FileExport::FileExport (const juce::File& input, const juce::File& outputTarget, const Options& exportOptions)
    : inputFile (input),
      outputFile (outputTarget),
      options (exportOptions),
      inputName (input.getFullPathName()),
      output (outputTarget)
{
    formats.registerBasicFormats();
}

juce::String FileExport::quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::Result FileExport::checkFiles (const juce::File& input, const juce::File& output)
{
    // An input of juce::File() skips these tests, and only the output is checked.
    if (input != juce::File())
    {
        if (input.isDirectory())
            return juce::Result::fail ("the input " + quoted (input) + " is a folder");

        if (! input.existsAsFile())
            return juce::Result::fail ("input file not found: " + quoted (input));

        // Asked of the files, not by comparing paths here, because two different paths can lead to
        // one file.
        if (OutputAudioFile::isSameFile (input, output))
            return juce::Result::fail ("the output " + quoted (output) + " is the input file; choose another output file");
    }

    return checkReplaceable (output);
}

juce::Result FileExport::checkReplaceable (const juce::File& file)
{
    // An empty description means nothing stands in the way of writing.
    if (const auto kind = FileSystemEntry::describeIfNotRegular (file); kind.isNotEmpty())
        return juce::Result::fail ("cannot write " + quoted (file) + ": it is " + kind + "; only a regular file is replaced");

    return juce::Result::ok();
}

juce::Result FileExport::openInput()
{
    return InputAudioFile::open (inputFile, reader, &inputDetails);
}

// Takes ownership of the source. The details are reset so that the claimed length and warnings of
// an earlier input do not reach this one's report.
void FileExport::useInput (std::unique_ptr<juce::AudioFormatReader> source, const juce::String& name)
{
    reader = std::move (source);
    inputName = name;
    inputDetails = {};
}

juce::Result FileExport::openOutput()
{
    jassert (reader != nullptr);
    // Sample rate, channels, bit depth and number type are handed over from the reader, which is
    // why the input comes first.
    return output.open (formats, reader->sampleRate, static_cast<int> (reader->numChannels), static_cast<int> (reader->bitsPerSample),
                        reader->usesFloatingPointData, options.oggQuality, options.sampleFormat);
}

Renderer& FileExport::rendererFor (TarveloAudioProcessor& processor)
{
    // prepare and render get the same Renderer as long as they pass the same processor; another
    // one gets a new Renderer. Processors are told apart by address.
    if (renderer == nullptr || renderedBy != &processor)
    {
        renderer = std::make_unique<Renderer> (processor, options.render);
        renderedBy = &processor;
    }
    return *renderer;
}

juce::Result FileExport::prepare (TarveloAudioProcessor& processor)
{
    jassert (reader != nullptr);
    return rendererFor (processor).prepareFor (*reader);
}

juce::Result FileExport::render (TarveloAudioProcessor& processor, RenderReport& report, const std::atomic<bool>& cancelled,
                                 const std::function<void (double)>& progress)
{
    jassert (reader != nullptr);

    // On failure or refusal the fields below are not filled in, and run() returns without
    // committing.
    if (auto rendered = rendererFor (processor).render (*reader, output.getWriter(), report, cancelled, progress); rendered.failed())
        return rendered;

    report.inputName = inputName;
    report.outputPath = outputFile.getFullPathName();
    report.outputFormat = output.getFormatName();
    report.outputBitsPerSample = static_cast<int> (output.getWriter().getBitsPerSample());
    report.outputIsFloatingPoint = output.getWriter().isFloatingPoint();

    // The nominal rate is worked out only for this format, from the quality option, channels and
    // sample rate; otherwise the field is left as it was.
    if (output.getFormatName() == "Ogg-Vorbis")
        report.outputNominalBitRate = VorbisBitRate::nominalBitsPerSecond (options.oggQuality, static_cast<int> (reader->numChannels),
                                                                           reader->sampleRate);
    report.inputClaimedLengthSamples = inputDetails.claimedLength;
    report.warnings.addArray (inputDetails.warnings);
    report.addWarnings();
    return juce::Result::ok();
}

juce::Result FileExport::commit()
{
    return output.commit();
}

juce::Result FileExport::run (TarveloAudioProcessor& processor, RenderReport& report, const std::atomic<bool>& cancelled,
                              const std::function<void (double)>& progress)
{
    if (auto checked = checkFiles (inputFile, outputFile); checked.failed())
        return checked;

    if (auto opened = openInput(); opened.failed())
        return opened;

    // Preparing comes before openOutput, so settings or an input the renderer refuses end the run
    // before the output is opened.
    if (auto prepared = prepare (processor); prepared.failed())
        return prepared;

    if (auto opened = openOutput(); opened.failed())
        return opened;

    if (auto rendered = render (processor, report, cancelled, progress); rendered.failed())
        return rendered;

    // Reached only when every step before it succeeded, and its own result is the result of the
    // run.
    return commit();
}
