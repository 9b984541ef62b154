#include "tarvelo-cli/CommandLine.h"

#include "shared/Utf8.h"

#include <cstring>
#include <functional>
#include <limits>

namespace
{
constexpr int maxBlockSize = 65536;
constexpr int maxJobs = 256;

juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Takes the value after option i, moving i onto it; false when there is none.
bool takeValue (const juce::StringArray& arguments, int& i, juce::String& value)
{
    if (i + 1 >= arguments.size())
        return false;

    value = arguments[++i];
    return true;
}

juce::Result needsFileName (const juce::String& option)
{
    return juce::Result::fail (option + " needs a file name");
}

// Reads the arguments after the command into positionals and options. Each
// option goes to readOption with its index, which it moves past any value it
// takes; it returns false for an option it does not know, and sets result
// when the option is malformed.
using OptionReader = std::function<bool (int& index, juce::Result& result)>;

juce::Result readArguments (const juce::StringArray& arguments, juce::StringArray& positionals,
                            const OptionReader& readOption)
{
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

        if (optionsEnded || ! (argument.startsWith ("-") && argument.length() > 1))
        {
            positionals.add (argument);
            continue;
        }

        auto result = juce::Result::ok();

        if (! readOption (i, result))
            return juce::Result::fail ("unknown option " + argument + " (see tarvelo-cli --help)");

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

// The options of every command that sets up a processor: --set, --state and
// --preset.
bool readSettingsOption (const juce::StringArray& arguments, int& i, juce::StringArray& assignments,
                         juce::File& stateFile, juce::String& preset, juce::Result& result)
{
    const auto argument = arguments[i];
    juce::String value;

    if (argument == "--preset")
    {
        if (! takeValue (arguments, i, value) || value.isEmpty())
            result = juce::Result::fail ("--preset needs a preset's name or file");
        else
            preset = value;

        return true;
    }

    if (argument == "--set")
    {
        if (! takeValue (arguments, i, value))
            result = juce::Result::fail ("--set needs ID=VALUE");
        else
            assignments.add (value);

        return true;
    }

    if (argument == "--state")
    {
        if (! takeValue (arguments, i, value) || value.isEmpty())
            result = needsFileName (argument);
        else
            stateFile = fileFrom (value);

        return true;
    }

    return false;
}

juce::Result parseRenderOptions (const juce::StringArray& arguments, int expectedPositionals, CommandLine& commandLine)
{
    juce::StringArray positionals;
    auto& request = commandLine.request;
    juce::File outputFolder;
    int jobs = 0; // not given

    const auto read = readArguments (arguments, positionals, [&] (int& i, juce::Result& result) {
        const auto argument = arguments[i];
        juce::String value;

        if (readSettingsOption (arguments, i, request.assignments, request.stateFile, request.preset, result))
            return true;

        if (argument == "--save-preset")
        {
            if (! takeValue (arguments, i, value) || value.isEmpty())
                result = juce::Result::fail ("--save-preset needs a name");
            else
                request.savePresetName = value;
        }
        else if (argument == "--automate")
        {
            if (! takeValue (arguments, i, value))
                result = juce::Result::fail ("--automate needs ID=TIME:VALUE[,TIME:VALUE...]");
            else
                request.automations.add (value);
        }
        else if (argument == "--save-state")
        {
            if (! takeValue (arguments, i, value) || value.isEmpty())
                result = needsFileName (argument);
            else
                request.saveStateFile = fileFrom (value);
        }
        else if (argument == "--block")
        {
            if (! takeValue (arguments, i, value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 6
                || value.getIntValue() < 1 || value.getIntValue() > maxBlockSize)
                result = juce::Result::fail ("--block needs a number of samples from 1 to " + juce::String (maxBlockSize));
            else
                request.blockSize = value.getIntValue();
        }
        else if (argument == "--ogg-quality")
        {
            if (! takeValue (arguments, i, value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 2
                || value.getIntValue() > 10)
                result = juce::Result::fail ("--ogg-quality needs a Vorbis quality from 0 to 10");
            else
                request.oggQuality = value.getIntValue();
        }
        else if (argument == "--realtime")
        {
            request.realtime = true;
        }
        else if (argument == "--no-latency-compensation")
        {
            request.compensateLatency = false;
        }
        else if (argument == "--report")
        {
            request.report = true;
        }
        else if (argument == "--force")
        {
            request.force = true;
        }
        else if (argument == "--out-dir" && expectedPositionals == 2)
        {
            if (! takeValue (arguments, i, value) || value.isEmpty())
                result = juce::Result::fail ("--out-dir needs a folder name");
            else
                outputFolder = fileFrom (value);
        }
        else if (argument == "--jobs" && expectedPositionals == 2)
        {
            if (! takeValue (arguments, i, value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 3
                || value.getIntValue() < 1 || value.getIntValue() > maxJobs)
                result = juce::Result::fail ("--jobs needs a number of files at a time from 1 to " + juce::String (maxJobs));
            else
                jobs = value.getIntValue();
        }
        else
        {
            return false;
        }

        return true;
    });

    if (read.failed())
        return read;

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
        batch.settings = request;
        batch.outputFolder = outputFolder;
        batch.jobs = jobs > 0 ? jobs : juce::jmax (1, juce::SystemStats::getNumCpus());

        for (const auto& path : positionals)
            batch.inputs.add (fileFrom (path));

        return juce::Result::ok();
    }

    if (jobs > 0)
        return juce::Result::fail ("--jobs renders several files into a folder; it needs --out-dir DIR");

    if (positionals.size() != expectedPositionals)
        return juce::Result::fail (expectedPositionals == 2 ? "render needs an input and an output file: tarvelo-cli render IN OUT"
                                                            : "demo needs an output file: tarvelo-cli demo OUT");

    if (expectedPositionals == 2)
        request.input = fileFrom (positionals[0]);

    request.output = fileFrom (positionals.strings.getLast());
    return juce::Result::ok();
}

juce::Result parseSnapshotOptions (const juce::StringArray& arguments, CommandLine& commandLine)
{
    juce::StringArray positionals;
    auto& request = commandLine.snapshot;

    const auto read = readArguments (arguments, positionals, [&] (int& i, juce::Result& result) {
        const auto argument = arguments[i];
        juce::String value;

        if (readSettingsOption (arguments, i, request.assignments, request.stateFile, request.preset, result))
            return true;

        if (argument == "--zoom")
        {
            const auto offered = SnapshotRequest::zoomPercentages();

            if (! takeValue (arguments, i, value) || ! value.containsOnly ("0123456789") || ! offered.contains (value))
                result = juce::Result::fail ("--zoom needs a percentage: "
                                             + offered.joinIntoString (", ", 0, offered.size() - 1) + " or "
                                             + offered.strings.getLast());
            else
                request.zoomPercent = value.getIntValue();
        }
        else if (argument == "--demo")
        {
            request.playDemo = true;
        }
        else
        {
            return false;
        }

        return true;
    });

    if (read.failed())
        return read;

    if (positionals.size() != 1)
        return juce::Result::fail ("snapshot needs an output file: tarvelo-cli snapshot OUT.png");

    request.output = fileFrom (positionals[0]);
    return juce::Result::ok();
}
} // namespace

juce::Result CommandLine::parse (const juce::StringArray& arguments, CommandLine& result)
{
    result = {};
    const auto command = arguments[0];

    if (arguments.isEmpty() || command == "help" || command == "--help" || command == "-h")
        return juce::Result::ok();

    if (command == "--version")
    {
        result.command = Command::version;
        return juce::Result::ok();
    }

    if (command == "params")
    {
        result.command = Command::params;

        for (int i = 1; i < arguments.size(); ++i)
        {
            if (arguments[i] != "--json")
                return juce::Result::fail ("params takes only --json, not " + arguments[i]);

            result.json = true;
        }

        return juce::Result::ok();
    }

    if (command == "presets")
    {
        result.command = Command::presets;

        if (arguments.size() > 1)
            return juce::Result::fail ("presets takes no options, not " + arguments[1]);

        return juce::Result::ok();
    }

    if (command == "render" || command == "demo")
    {
        result.command = command == "render" ? Command::render : Command::demo;
        result.request.useDemoSignal = command == "demo";
        return parseRenderOptions (arguments, command == "render" ? 2 : 1, result);
    }

    if (command == "snapshot")
    {
        result.command = Command::snapshot;
        return parseSnapshotOptions (arguments, result);
    }

    return juce::Result::fail ("unknown command \"" + command + "\" (see tarvelo-cli --help)");
}

juce::Result CommandLine::readProgramArguments (int argc, const char* const* argv, juce::StringArray& arguments)
{
    arguments.clear();

    for (int i = 1; i < argc; ++i)
    {
        const auto length = std::strlen (argv[i]);

        if (length > static_cast<size_t> (std::numeric_limits<int>::max())
            || ! Utf8::isWellFormed (reinterpret_cast<const unsigned char*> (argv[i]), length))
            return juce::Result::fail ("argument " + juce::String (i) + " is not UTF-8 text; tarvelo-cli takes file names in UTF-8 only");

        arguments.add (juce::String::fromUTF8 (argv[i], static_cast<int> (length)));
    }

    return juce::Result::ok();
}

juce::String CommandLine::usage()
{
    return "Usage:\n"
           "  tarvelo-cli render IN OUT [options]   render an audio file through Tarvelo\n"
           "  tarvelo-cli render IN... --out-dir DIR [--jobs N] [options]\n"
           "                                        render several files into DIR, each under\n"
           "                                        its own name, N at a time (default: one\n"
           "                                        per processor core)\n"
           "  tarvelo-cli demo OUT [options]        render the built-in demo signal\n"
           "  tarvelo-cli params [--json]           list the parameters\n"
           "  tarvelo-cli presets                   list the factory and user presets\n"
           "  tarvelo-cli snapshot OUT.png [options] picture the editor as a PNG\n"
           "\n"
           "IN may be WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo. OUT's extension picks\n"
           "its format (.wav, .aiff, .flac, .ogg); the sample format follows the input's.\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE             set a parameter: a number, a choice (\"Hard Clip\",\n"
           "                             \"x16\" or its index) or a switch (on/off); repeatable\n"
           "  --preset NAME|FILE         start from a preset (applied before --state and --set)\n"
           "  --state FILE               start from a state saved by the plug-in\n"
           "  --save-state FILE          save the state the render used\n"
           "  --save-preset NAME         save the settings the render used as a user preset\n"
           "  --automate ID=T:V[,T:V...] move a parameter during the render: values as --set\n"
           "                             takes them at times T in seconds; a number moves in\n"
           "                             a line between points, a choice or switch steps;\n"
           "                             repeatable, one per parameter\n"
           "  --realtime                 render with the real-time oversampling choice\n"
           "  --block N                  samples per block (default 512)\n"
           "  --no-latency-compensation  keep the processor's delay in the output\n"
           "  --report                   print levels and settings as JSON\n"
           "  --force                    replace an output file that is read-only\n"
           "  --ogg-quality Q            Vorbis quality of an .ogg output, 0 to 10 (default 8,\n"
           "                             about 256 kbit/s for stereo at 44.1 kHz)\n"
           "  --                         what follows is a file name, even if it starts with -\n"
           "\n"
           "Snapshot options (besides --set, --state and --preset):\n"
           "  --zoom PCT                 75, 100, 125, 150 or 200 (default: the state's zoom, else 100)\n"
           "  --demo                     play the demo signal through it first, so the displays show it\n";
}
