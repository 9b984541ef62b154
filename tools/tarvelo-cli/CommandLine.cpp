#include "tarvelo-cli/CommandLine.h"

namespace
{
constexpr int maxBlockSize = 65536;

juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::Result parseRenderOptions (const juce::StringArray& arguments, int firstIndex, int expectedPositionals,
                                 CommandLine& result)
{
    juce::StringArray positionals;
    auto& request = result.request;

    for (int i = firstIndex; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        const auto takeValue = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= arguments.size())
                return false;

            value = arguments[++i];
            return true;
        };

        juce::String value;

        if (argument == "--set")
        {
            if (! takeValue (value))
                return juce::Result::fail ("--set needs ID=VALUE");

            request.assignments.add (value);
        }
        else if (argument == "--state" || argument == "--save-state")
        {
            if (! takeValue (value) || value.isEmpty())
                return juce::Result::fail (argument + " needs a file name");

            (argument == "--state" ? request.stateFile : request.saveStateFile) = fileFrom (value);
        }
        else if (argument == "--block")
        {
            if (! takeValue (value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 6
                || value.getIntValue() < 1 || value.getIntValue() > maxBlockSize)
                return juce::Result::fail ("--block needs a number of samples from 1 to " + juce::String (maxBlockSize));

            request.blockSize = value.getIntValue();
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
        else if (argument.startsWith ("-") && argument.length() > 1)
        {
            return juce::Result::fail ("unknown option " + argument + " (see tarvelo-cli --help)");
        }
        else
        {
            positionals.add (argument);
        }
    }

    if (positionals.size() != expectedPositionals)
        return juce::Result::fail (expectedPositionals == 2 ? "render needs an input and an output file: tarvelo-cli render IN OUT"
                                                            : "demo needs an output file: tarvelo-cli demo OUT");

    if (expectedPositionals == 2)
        request.input = fileFrom (positionals[0]);

    request.output = fileFrom (positionals.strings.getLast());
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

    if (command == "render" || command == "demo")
    {
        result.command = command == "render" ? Command::render : Command::demo;
        result.request.useDemoSignal = command == "demo";
        return parseRenderOptions (arguments, 1, command == "render" ? 2 : 1, result);
    }

    return juce::Result::fail ("unknown command \"" + command + "\" (see tarvelo-cli --help)");
}

juce::String CommandLine::usage()
{
    return "Usage:\n"
           "  tarvelo-cli render IN OUT [options]   render an audio file through Tarvelo\n"
           "  tarvelo-cli demo OUT [options]        render the built-in demo signal\n"
           "  tarvelo-cli params [--json]           list the parameters\n"
           "\n"
           "IN may be WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo. OUT's extension picks\n"
           "its format (.wav, .aiff, .flac, .ogg); the sample format follows the input's.\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE             set a parameter: a number, a choice (\"Hard Clip\",\n"
           "                             \"x16\" or its index) or a switch (on/off); repeatable\n"
           "  --state FILE               start from a state saved by the plug-in\n"
           "  --save-state FILE          save the state the render used\n"
           "  --realtime                 render with the real-time oversampling choice\n"
           "  --block N                  samples per block (default 512)\n"
           "  --no-latency-compensation  keep the processor's delay in the output\n"
           "  --report                   print levels and settings as JSON\n";
}
