/*
 * Turns the program's arguments into a CommandLine. Raw arguments are first checked and converted
 * from UTF-8, then parse picks the command and hands the rest to a parser for its kind, and
 * checkParameters afterwards tries the texts that only a processor can judge. Which options a
 * command has, and whether they take a value, comes from the CommandSyntax table; the code here
 * gives them their meaning. Errors travel back as failed results with a message for the user, and
 * the first one ends the work.
 */
#include "tarvelo-cli/CommandLine.h"

#include "engine/presets/PresetLibrary.h"
#include "files/ParameterAssignment.h"
#include "files/ParameterAutomation.h"
#include "shared/Utf8.h"
#include "tarvelo-cli/CommandSyntax.h"

#include <cstring>
#include <functional>
#include <limits>

namespace
{
constexpr int maxBlockSize = 65536;
constexpr int maxJobs = 256;

// Relative paths start at the working directory and absolute ones are kept. An empty path would
// give the working directory itself, which is why callers refuse empty values beforehand.
juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Accepts plain digits only, with no sign, space or empty text. The limit on digits keeps a later
// getIntValue from overflowing, so callers still have to check the range themselves.
bool isWholeNumber (const juce::String& text, int maxDigits)
{
    return text.isNotEmpty() && text.length() <= maxDigits && text.containsOnly ("0123456789");
}

// The wording comes from the option's table entry, so a bad value and an absent one give the same
// message.
juce::Result needs (const CommandSyntax::Option& option)
{
    return juce::Result::fail (juce::String (option.name) + " needs " + option.needs);
}

bool isHelp (const juce::String& argument)
{
    return argument == "--help" || argument == "-h";
}

// Reads the arguments after the command into positionals and options, each
// option by the syntax table: its value follows it as the next argument or
// after "=" ("--block 64" or "--block=64"). readOption gets the option and
// its value ("" for a switch), and fails for a value the option cannot take.
using OptionReader = std::function<juce::Result (const CommandSyntax::Option& option, const juce::String& value)>;

// Walks the arguments once, starting after the command at index 0. On failure the positionals and
// whatever readOption has stored so far may be partly filled, so callers have to return the error
// before using them.
juce::Result readArguments (const juce::StringArray& arguments, juce::StringArray& positionals, const OptionReader& readOption)
{
    const auto command = arguments[0];
    auto optionsEnded = false;

    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i];

        // After "--" everything is a file name, even "-x".
        if (! optionsEnded && argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // A lone "-" is too short to be an option and counts as a positional.
        if (optionsEnded || ! (argument.startsWith ("-") && argument.length() > 1))
        {
            positionals.add (argument);
            continue;
        }

        // Only the first "=" splits, and only for options with two dashes: "--set=a=b" becomes the
        // name "--set" and the value "a=b".
        const auto equals = argument.startsWith ("--") ? argument.indexOfChar ('=') : -1;
        const auto name = equals > 0 ? argument.substring (0, equals) : argument;
        // The lookup is made for this command, so an option that belongs only to another command
        // is unknown here.
        const auto* option = CommandSyntax::findOption (command, name);

        if (option == nullptr)
            return juce::Result::fail ("unknown option " + name + " for " + command + " (see tarvelo-cli help " + command + ")");

        juce::String value;

        // A switch refuses even an empty value, as in "--force=".
        if (! CommandSyntax::takesValue (*option))
        {
            if (equals > 0)
                return juce::Result::fail (name + " takes no value, not \"" + argument.substring (equals + 1) + "\"");
        }
        else if (equals > 0)
        {
            // May be empty, as in "--state=". Whether that is acceptable is left to readOption.
            value = argument.substring (equals + 1);
        }
        else if (i + 1 < arguments.size())
        {
            // Takes the next argument whatever it looks like, even with a leading dash, and steps
            // over it so that it is not read again as an option or a file.
            value = arguments[++i];
        }
        else
        {
            return needs (*option);
        }

        if (auto read = readOption (*option, value); read.failed())
            return read;
    }

    return juce::Result::ok();
}

// "too many arguments for render: \"c.wav\" (...)".
juce::Result tooManyArguments (const juce::String& command, const juce::StringArray& extra, const juce::String& hint)
{
    juce::StringArray quoted;

    for (const auto& argument : extra)
        quoted.add ("\"" + argument + "\"");

    return juce::Result::fail ("too many arguments for " + command + ": " + quoted.joinIntoString (" ") + " (" + hint + ")");
}

// The options of every command that sets up a processor: --set, --state and
// --preset.
bool readSettingsOption (const juce::String& name, const juce::String& value, juce::StringArray& assignments,
                         juce::File& stateFile, juce::String& preset)
{
    // Repeated --set options add up in their order, while a repeated --state or --preset replaces
    // the earlier one. The return value tells the caller whether the option has been dealt with.
    if (name == "--set")
        assignments.add (value);
    else if (name == "--state")
        stateFile = fileFrom (value);
    else if (name == "--preset")
        preset = value;
    else
        return false;

    return true;
}

// Serves render with two positionals and demo with one. Options are collected completely before
// any combination is judged, so their order on the command line does not matter. With --out-dir
// the command changes to a batch, and the positionals become inputs only.
juce::Result parseRenderOptions (const juce::StringArray& arguments, int expectedPositionals, CommandLine& commandLine)
{
    juce::StringArray positionals;
    auto& request = commandLine.request;
    juce::File outputFolder;
    // Zero can stand for this because an accepted --jobs value is at least 1.
    int jobs = 0; // not given

    const auto read = readArguments (arguments, positionals, [&] (const CommandSyntax::Option& option, const juce::String& value) {
        const juce::String name (option.name);

        // Switches arrive with an empty value and must pass. --set and --automate are also let
        // through when empty, since their texts are judged later in checkParameters.
        if (CommandSyntax::takesValue (option) && name != "--set" && name != "--automate" && value.isEmpty())
            return needs (option);

        if (readSettingsOption (name, value, request.assignments, request.stateFile, request.preset))
            return juce::Result::ok();

        if (name == "--automate")
            request.automations.add (value);
        else if (name == "--save-state")
            request.saveStateFile = fileFrom (value);
        else if (name == "--save-preset")
            request.savePresetName = value;
        else if (name == "--block")
        {
            // Six digits leave room for 65536, and the range check then refuses 0 and 65537.
            if (! isWholeNumber (value, 6) || value.getIntValue() < 1 || value.getIntValue() > maxBlockSize)
                return needs (option);

            request.blockSize = value.getIntValue();
        }
        else if (name == "--ogg-quality")
        {
            // No check for negative numbers is needed, as a minus sign already fails the digit
            // test; 0 to 10 pass.
            if (! isWholeNumber (value, 2) || value.getIntValue() > 10)
                return needs (option);

            request.oggQuality = value.getIntValue();
        }
        else if (name == "--bit-depth")
        {
            const auto sampleFormat = OutputAudioFile::parseSampleFormat (value);

            if (! sampleFormat.has_value())
                return needs (option);

            request.sampleFormat = *sampleFormat;
        }
        else if (name == "--realtime")
            request.realtime = true;
        else if (name == "--no-latency-compensation")
            request.compensateLatency = false;
        else if (name == "--report")
            request.report = true;
        else if (name == "--force")
            request.force = true;
        else if (name == "--out-dir")
            outputFolder = fileFrom (value);
        else if (name == "--jobs")
        {
            if (! isWholeNumber (value, 3) || value.getIntValue() < 1 || value.getIntValue() > maxJobs)
                return needs (option);

            jobs = value.getIntValue();
        }

        return juce::Result::ok();
    });

    // Has to come before the checks below, which would otherwise judge half-read options.
    if (read.failed())
        return read;

    // A default File means that --out-dir was not given.
    if (outputFolder != juce::File())
    {
        if (positionals.isEmpty())
            return juce::Result::fail ("render --out-dir needs input files: tarvelo-cli render IN... --out-dir DIR");

        if (request.saveStateFile != juce::File())
            return juce::Result::fail ("--save-state saves one render's state; render that file on its own");

        if (request.savePresetName.isNotEmpty())
            return juce::Result::fail ("--save-preset saves one render's settings; render that file on its own");

        commandLine.command = CommandLine::Command::renderBatch;
        auto& batch = commandLine.batch;
        // Copied only now, when all options have been read. The input and output in these settings
        // stay unset, as the batch job fills them in for each file.
        batch.settings = request;
        batch.outputFolder = outputFolder;
        // Without --jobs, one job for each processor the system reports.
        batch.jobs = jobs > 0 ? jobs : juce::jmax (1, juce::SystemStats::getNumCpus());

        for (const auto& path : positionals)
            batch.inputs.add (fileFrom (path));

        return juce::Result::ok();
    }

    // Refused rather than ignored, so that nobody expects parallel work from a single render.
    if (jobs > 0)
        return juce::Result::fail ("--jobs renders several files into a folder; it needs --out-dir DIR");

    const auto isRender = expectedPositionals == 2;

    // Only the surplus is quoted: for "render a.wav b.wav c.wav" the range starts at index 2 and
    // holds c.wav.
    if (positionals.size() > expectedPositionals)
        return tooManyArguments (arguments[0], juce::StringArray (positionals.begin() + expectedPositionals, positionals.size() - expectedPositionals),
                                 isRender ? "render takes IN OUT; several inputs go into a folder with --out-dir DIR"
                                          : "demo takes only OUT");

    if (positionals.size() < expectedPositionals)
        return juce::Result::fail (isRender ? "render needs an input and an output file: tarvelo-cli render IN OUT"
                                            : "demo needs an output file: tarvelo-cli demo OUT");

    if (isRender)
        request.input = fileFrom (positionals[0]);

    // The count is exact by now, so the last positional is the second for render and the only one
    // for demo.
    request.output = fileFrom (positionals.strings.getLast());
    return juce::Result::ok();
}

// Follows the same steps as the render parser, with its own request, one positional and no batch
// form.
juce::Result parseSnapshotOptions (const juce::StringArray& arguments, CommandLine& commandLine)
{
    juce::StringArray positionals;
    auto& request = commandLine.snapshot;

    const auto read = readArguments (arguments, positionals, [&] (const CommandSyntax::Option& option, const juce::String& value) {
        const juce::String name (option.name);

        // An empty --set goes through here as well and is left to checkParameters.
        if ((name == "--state" || name == "--preset") && value.isEmpty())
            return needs (option);

        if (readSettingsOption (name, value, request.assignments, request.stateFile, request.preset))
            return juce::Result::ok();

        if (name == "--zoom")
        {
            // The text itself is looked up in the list of zoom steps, so a number between two
            // steps is refused and not rounded.
            if (! isWholeNumber (value, 3) || ! SnapshotRequest::zoomPercentages().contains (value))
                return needs (option);

            request.zoomPercent = value.getIntValue();
        }
        else if (name == "--demo")
            request.playDemo = true;

        return juce::Result::ok();
    });

    if (read.failed())
        return read;

    if (positionals.size() > 1)
        return tooManyArguments ("snapshot", juce::StringArray (positionals.begin() + 1, positionals.size() - 1), "snapshot takes only OUT.png");

    if (positionals.isEmpty())
        return juce::Result::fail ("snapshot needs an output file: tarvelo-cli snapshot OUT.png");

    request.output = fileFrom (positionals[0]);
    return juce::Result::ok();
}

// A command that takes options only, no file or word: params, presets.
juce::Result parseOptionsOnly (const juce::StringArray& arguments, const OptionReader& readOption, const juce::String& hint)
{
    // Collected only to be refused: any positional is too many for these commands.
    juce::StringArray positionals;

    if (auto read = readArguments (arguments, positionals, readOption); read.failed())
        return read;

    if (! positionals.isEmpty())
        return tooManyArguments (arguments[0], positionals, hint);

    return juce::Result::ok();
}

// help [COMMAND], --help [COMMAND] and completion bash take words, not options.
juce::Result parseWords (const juce::StringArray& arguments, int maxWords, juce::StringArray& words)
{
    // Takes everything after the command without consulting the option table, so "-x" counts as a
    // word here. Needs at least the command itself in arguments.
    words = juce::StringArray (arguments.begin() + 1, arguments.size() - 1);

    if (words.size() > maxWords)
        return tooManyArguments (arguments[0], juce::StringArray (words.begin() + maxWords, words.size() - maxWords),
                                 maxWords == 0 ? arguments[0] + " takes nothing more" : arguments[0] + " takes one word");

    return juce::Result::ok();
}
} // namespace

// The order of the checks matters: no arguments, help and --version come first, then unknown
// commands are refused, then --help after a known command is honoured, and only then are options
// read. After a failure, result may be partly filled.
juce::Result CommandLine::parse (const juce::StringArray& arguments, CommandLine& result)
{
    // Clears what an earlier call left behind. The help branches do not set a command, so they
    // rely on the default one restored here.
    result = {};

    if (arguments.isEmpty())
    {
        // An empty command line still succeeds as a parse; the flag lets the caller treat the
        // usage text as an error.
        result.helpIsAnError = true;
        return juce::Result::ok();
    }

    const auto command = arguments[0];
    juce::StringArray words;

    if (command == "help" || isHelp (command))
    {
        if (auto read = parseWords (arguments, 1, words); read.failed())
            return read;

        if (! words.isEmpty() && CommandSyntax::findCommand (words[0]) == nullptr)
            return juce::Result::fail ("unknown command \"" + words[0] + "\" (see tarvelo-cli help)");

        // With no word given, indexing the empty list yields an empty string, and usage then
        // prints the general text.
        result.helpCommand = words[0];
        return juce::Result::ok();
    }

    if (command == "--version")
    {
        result.command = Command::version;
        return parseWords (arguments, 0, words);
    }

    // Checked before the search for --help, so an unknown command followed by --help is still an
    // error. The parsers below can count on a command the table knows.
    if (CommandSyntax::findCommand (command) == nullptr)
        return juce::Result::fail ("unknown command \"" + command + "\" (see tarvelo-cli help)");

    // "COMMAND --help" prints that command's usage, whatever else is there.
    for (int i = 1; i < arguments.size() && arguments[i] != "--"; ++i)
    {
        // The search ends at "--", after which "-h" is a file name. It does not look at what an
        // option takes as its value, so "render --state --help" prints the usage too.
        if (isHelp (arguments[i]))
        {
            result.helpCommand = command;
            return juce::Result::ok();
        }
    }

    if (command == "completion")
    {
        result.command = Command::completion;

        if (auto read = parseWords (arguments, 1, words); read.failed())
            return read;

        // The count is checked as well because the parser above limits only the maximum and
        // accepts no word at all.
        if (words.size() != 1 || words[0] != "bash")
            return juce::Result::fail ("completion needs the shell's name: tarvelo-cli completion bash");

        return juce::Result::ok();
    }

    if (command == "params")
    {
        result.command = Command::params;
        return parseOptionsOnly (
            arguments, [&result] (const CommandSyntax::Option&, const juce::String&) {
                // Reached only for an option the table allows, so the name is not examined.
                // Another option for params would need a check here.
                result.json = true; // --json, the only option besides --help
                return juce::Result::ok();
            },
            "params takes only --json");
    }

    if (command == "presets")
    {
        result.command = Command::presets;
        // Its only option is --help, which has been seen to above.
        return parseOptionsOnly (
            arguments, [] (const CommandSyntax::Option&, const juce::String&) { return juce::Result::ok(); },
            "presets takes nothing more");
    }

    if (command == "render" || command == "demo")
    {
        // Set before the options are parsed, because --out-dir replaces it with renderBatch;
        // setting it afterwards would undo that.
        result.command = command == "render" ? Command::render : Command::demo;
        result.request.useDemoSignal = command == "demo";
        return parseRenderOptions (arguments, command == "render" ? 2 : 1, result);
    }

    // Whatever known command has not been handled above ends up here, so a command added to the
    // table needs its own branch before this point.
    result.command = Command::snapshot;
    return parseSnapshotOptions (arguments, result);
}

// Finds mistakes in the texts of --set, --automate and --save-preset that parsing alone cannot
// see. The assignments are really applied to the processor handed in, in command-line order, and
// the first failure is returned.
juce::Result CommandLine::checkParameters (juce::AudioProcessor& processor) const
{
    // A batch keeps its texts in its own copy of the settings. For commands that take no such
    // options the lists in request are empty, and the checks pass.
    const auto& assignments = command == Command::snapshot      ? snapshot.assignments
                              : command == Command::renderBatch ? batch.settings.assignments
                                                                : request.assignments;
    const auto& automations = command == Command::renderBatch ? batch.settings.automations : request.automations;

    for (const auto& assignment : assignments)
        if (auto applied = ParameterAssignment::apply (processor, assignment); applied.failed())
            return applied;

    // A name no preset can take is as much a mistake in the command line.
    if ((command == Command::render || command == Command::demo) && request.savePresetName.isNotEmpty())
        if (auto name = PresetLibrary().checkName (request.savePresetName); name.failed())
            return name;

    // Exists only for the check and is discarded on return; what counts is whether each lane can
    // be added.
    ParameterAutomation automation;

    if (command != Command::snapshot)
        for (const auto& lane : automations)
            if (auto added = automation.add (processor, lane); added.failed())
                return added;

    return juce::Result::ok();
}

// Skips the program's own name at index 0, so argument 1 in an error message is the command. On
// failure the arguments before the bad one remain in the list.
juce::Result CommandLine::readProgramArguments (int argc, const char* const* argv, juce::StringArray& arguments)
{
    arguments.clear();

    for (int i = 1; i < argc; ++i)
    {
        const auto length = std::strlen (argv[i]);

        // The length has to fit the int that the conversion takes. Testing the bytes first means a
        // malformed name is reported and not turned into a different one.
        if (length > static_cast<size_t> (std::numeric_limits<int>::max())
            || ! Utf8::isWellFormed (reinterpret_cast<const unsigned char*> (argv[i]), length))
            return juce::Result::fail ("argument " + juce::String (i) + " is not UTF-8 text; tarvelo-cli takes file names in UTF-8 only");

        arguments.add (juce::String::fromUTF8 (argv[i], static_cast<int> (length)));
    }

    return juce::Result::ok();
}

juce::String CommandLine::usage() const
{
    // An empty help command matches no topic and leads to the general usage below.
    if (const auto* topic = CommandSyntax::findCommand (helpCommand))
        return CommandSyntax::usage (*topic);

    return CommandSyntax::usage();
}
