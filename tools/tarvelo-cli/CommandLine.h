#pragma once

#include "tarvelo-cli/BatchRequest.h"
#include "tarvelo-cli/RenderRequest.h"
#include "tarvelo-cli/SnapshotRequest.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The command and its options, read from the program's arguments.
class CommandLine
{
public:
    enum class Command
    {
        help,
        version,
        params,
        presets,
        render,
        renderBatch, // render IN... --out-dir DIR
        demo,
        snapshot,
        completion // completion bash
    };

    // Reads the arguments after the program name. Relative paths are taken from
    // the working directory.
    static juce::Result parse (const juce::StringArray& arguments, CommandLine& result);

    // The program's arguments after its name as text. File names are taken
    // to be UTF-8; one that is not would name another file once decoded, so
    // it is refused.
    static juce::Result readProgramArguments (int argc, const char* const* argv, juce::StringArray& arguments);

    // The parameters and values --set and --automate name, tried on a
    // processor, and the name --save-preset gives: a mistake there is one in
    // the command line, found before any file is touched.
    juce::Result checkParameters (juce::AudioProcessor& processor) const;

    // The help this command line asks for: helpCommand's, or the whole.
    juce::String usage() const;

    Command command = Command::help;
    juce::String helpCommand;   // help COMMAND, COMMAND --help
    bool helpIsAnError = false; // no arguments at all
    bool json = false;
    RenderRequest request;
    BatchRequest batch;
    SnapshotRequest snapshot;
};
