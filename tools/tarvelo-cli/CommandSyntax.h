#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The commands and options tarvelo-cli takes, written once: the parser reads
// the options through this table, and the help and the bash completion are
// printed from it, so the three cannot disagree.
namespace CommandSyntax
{
// What the value of an option is, for the completion.
enum class ValueKind
{
    none, // a switch: takes no value
    file,
    folder,
    parameter, // ID=VALUE or ID=T:V,...: completed with the parameter identifiers
    word,      // one of the option's listed words, or free text when there are none
};

struct Option
{
    const char* name;      // "--block"
    const char* valueName; // "N", or "" for a switch
    const char* needs;     // what the value must be, for the error when it is missing
    ValueKind kind;
    const char* commands;    // the commands that take it, separated by spaces
    const char* description; // one paragraph; the help wraps it
    juce::StringArray words; // the values a word option takes, for the completion
};

struct Command
{
    const char* name;
    juce::StringArray synopses; // after "tarvelo-cli "
    const char* summary;
    const char* description; // more for "help COMMAND", or ""
};

const std::vector<Command>& commands();
const std::vector<Option>& options();

// The command of that name, or nullptr.
const Command* findCommand (const juce::String& name);

// The option of that name that the command takes, or nullptr.
const Option* findOption (const juce::String& command, const juce::String& name);

bool takesValue (const Option& option);

// The whole help (tarvelo-cli help) and one command's (tarvelo-cli help render).
juce::String usage();
juce::String usage (const Command& command);

// A bash completion script for tarvelo-cli; parameterIds are offered after
// --set and --automate.
juce::String bashCompletion (const juce::StringArray& parameterIds);
} // namespace CommandSyntax
