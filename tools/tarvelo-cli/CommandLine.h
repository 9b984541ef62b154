#pragma once

#include "tarvelo-cli/BatchRequest.h"
#include "tarvelo-cli/RenderRequest.h"
#include "tarvelo-cli/SnapshotRequest.h"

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
        snapshot
    };

    // Reads the arguments after the program name. Relative paths are taken from
    // the working directory.
    static juce::Result parse (const juce::StringArray& arguments, CommandLine& result);

    // The program's arguments after its name as text. File names are taken
    // to be UTF-8; one that is not would name another file once decoded, so
    // it is refused.
    static juce::Result readProgramArguments (int argc, const char* const* argv, juce::StringArray& arguments);

    static juce::String usage();

    Command command = Command::help;
    bool json = false;
    RenderRequest request;
    BatchRequest batch;
    SnapshotRequest snapshot;
};
