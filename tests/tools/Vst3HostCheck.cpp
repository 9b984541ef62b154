// Loads the built VST3 bundle through the framework's VST3 hosting, as a DAW
// would, and checks what a host sees of it:
//
//   vst3-host-check BUNDLE|--installed IN OUT --catalogue FILE [--block N] [--offline]
//                   [--set ID=VALUE]...
//
// 0. with --installed instead of a bundle, the bundle is the one a host finds
//    in the framework's default VST3 folders (on Windows the system-wide
//    Common Files\VST3 and the user's own), which must hold exactly one
//    Tarvelo.vst3; its path is printed;
// 1. the bundle holds one plug-in, "Tarvelo", whose first parameters are the
//    catalogue FILE's (tarvelo-cli params --json), in order, with their names
//    and default texts;
// 2. after the --set values (real values: dB, percent, choice index, 0 or 1)
//    it renders IN to OUT (32-bit float WAV) in blocks of N samples, in
//    real-time mode (offline with --offline, as a host's export does), with
//    no latency compensation, for comparison with the in-process processor's
//    render of the same file;
// 3. its program list holds one program, named "Tarvelo";
// 4. the state it saves through the plug-in interface carries the processor's
//    state ("PARAMETERS" with the --set values) and gives a second instance
//    every parameter value of the first.
//
// This program has its own copy of the framework, built with VST3 hosting on;
// it does not link the plug-in's code. Exit status 0 when every check passed.

#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "FloatWav.h"

#include <cmath>
#include <iostream>

namespace
{
// The surface a host must see, in order, read from the parameter catalogue
// the tests pin (tarvelo-cli params --json). Real ranges turn --set values
// into the normalised values a host sends; choices and switches count from 0.
struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    juce::String defaultText;
    float minimum, maximum;
};

juce::Array<ExpectedParameter> expectedParameters;

const juce::String installedBundle = "--installed";

struct Settings
{
    juce::File bundle, input, output;
    int blockSize = 512;
    bool offline = false;
    std::vector<std::pair<int, float>> assignments; // index into expectedParameters, real value
};

class CheckFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void check (bool condition, const juce::String& message)
{
    if (! condition)
        throw CheckFailed (message.toStdString());
}

// The default text is the framework's: a float with as many decimals as its
// step has, a switch "On" or "Off", a choice its text.
void readCatalogue (const juce::File& file)
{
    const auto catalogue = juce::JSON::parse (file);
    check (catalogue.isArray() && catalogue.size() > 0, "no parameter catalogue in " + file.getFullPathName());

    for (const auto& entry : *catalogue.getArray())
    {
        ExpectedParameter expected { entry["id"].toString(), entry["name"].toString(), {}, 0.0f, 1.0f };
        const auto kind = entry["kind"].toString();

        if (kind == "float")
        {
            const auto decimals = juce::roundToInt (-std::log10 (static_cast<double> (entry["step"])));
            expected.defaultText = juce::String (static_cast<double> (entry["default"]), decimals);
            expected.minimum = static_cast<float> (entry["min"]);
            expected.maximum = static_cast<float> (entry["max"]);
        }
        else if (kind == "choice")
        {
            expected.defaultText = entry["default"].toString();
            expected.maximum = static_cast<float> (entry["choices"].size() - 1);
        }
        else
        {
            expected.defaultText = static_cast<bool> (entry["default"]) ? "On" : "Off";
        }

        expectedParameters.add (expected);
    }
}

int indexOfId (const juce::String& id)
{
    for (int i = 0; i < expectedParameters.size(); ++i)
        if (id == expectedParameters[i].id)
            return i;

    return -1;
}

float normalised (int index, float realValue)
{
    const auto& expected = expectedParameters[index];
    return juce::jlimit (0.0f, 1.0f, (realValue - expected.minimum) / (expected.maximum - expected.minimum));
}

// The one Tarvelo bundle in the folders a host scans by default, searched
// as the framework's plug-in scanner searches them.
juce::File findInstalledBundle()
{
    juce::VST3PluginFormat format;
    const auto folders = format.getDefaultLocationsToSearch();
    juce::StringArray found;

    for (const auto& path : format.searchPathsForPlugins (folders, true, false))
        if (juce::File (path).getFileName() == "Tarvelo.vst3")
            found.add (path);

    check (found.size() == 1, "expected one Tarvelo.vst3 in the default VST3 folders (" + folders.toString() + "), found "
                                  + juce::String (found.size()) + (found.isEmpty() ? juce::String() : ": " + found.joinIntoString (", ")));
    std::cout << "installed bundle: " << found[0] << std::endl;
    return juce::File (found[0]);
}

Settings parseArguments (const juce::StringArray& args)
{
    check (args.size() >= 5 && args[3] == "--catalogue",
           "usage: vst3-host-check BUNDLE|--installed IN OUT --catalogue FILE [--block N] [--offline] [--set ID=VALUE]...");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    Settings settings;
    settings.bundle = args[0] == installedBundle ? findInstalledBundle() : cwd.getChildFile (args[0]);
    settings.input = cwd.getChildFile (args[1]);
    settings.output = cwd.getChildFile (args[2]);
    readCatalogue (cwd.getChildFile (args[4]));

    for (int i = 5; i < args.size();)
    {
        const auto option = args[i++];

        if (option == "--offline")
        {
            settings.offline = true;
            continue;
        }

        check (i < args.size(), option + " needs a value");
        const auto value = args[i++];

        if (option == "--block")
        {
            settings.blockSize = value.getIntValue();
            check (value.containsOnly ("0123456789") && settings.blockSize > 0, "--block needs a positive number");
        }
        else if (option == "--set")
        {
            const auto index = indexOfId (value.upToFirstOccurrenceOf ("=", false, false));
            check (index >= 0 && value.contains ("="), "--set needs ID=VALUE with a parameter ID, not " + value);
            settings.assignments.emplace_back (index, value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        }
        else
        {
            check (false, "unknown option " + option);
        }
    }

    return settings;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
    check (descriptions.size() == 1, "expected one plug-in in " + bundle.getFullPathName() + ", found " + juce::String (descriptions.size()));
    check (descriptions[0]->name == "Tarvelo", "the bundle's plug-in is named \"" + descriptions[0]->name + "\"");

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    check (instance != nullptr, "cannot instantiate the plug-in: " + error);
    return instance;
}

void checkParameters (juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    check (parameters.size() >= expectedParameters.size(), "the plug-in shows " + juce::String (parameters.size()) + " parameters");

    for (int i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto name = parameters[i]->getName (1024);
        const auto text = parameters[i]->getCurrentValueAsText();
        check (name == expected.name, "parameter " + juce::String (i + 1) + " is \"" + name + "\", expected \"" + expected.name + "\"");
        check (text == expected.defaultText, juce::String (expected.name) + " starts at \"" + text + "\", expected \"" + expected.defaultText + "\"");
    }

    // The VST3 wrapper adds its own host bypass; nothing else may follow.
    for (int i = expectedParameters.size(); i < parameters.size(); ++i)
        check (parameters[i] == plugin.getBypassParameter(),
               "unexpected parameter " + juce::String (i + 1) + " \"" + parameters[i]->getName (1024) + "\"");

    std::cout << "parameters: the first " << expectedParameters.size() << " in order, named and at their defaults; "
              << parameters.size() - expectedParameters.size() << " host bypass parameter(s) after them" << std::endl;
}

// The name of each program in the plug-in's program list, read through its
// IUnitInfo as the VST3 SDK's validator reads them (the framework's hosting
// shows programs only when a plug-in has more than one).
juce::StringArray programNames (juce::AudioPluginInstance& plugin)
{
    struct Reader final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IUnitInfo* units = nullptr;

            if (client.getIComponentPtr()->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units))
                    != Steinberg::kResultOk
                || units == nullptr)
                return;

            Steinberg::Vst::ProgramListInfo list {};

            if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk)
            {
                for (Steinberg::int32 i = 0; i < list.programCount; ++i)
                {
                    Steinberg::Vst::String128 name {};
                    units->getProgramName (list.id, i, name);
                    names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
                }
            }

            units->release();
        }

        juce::StringArray names;
    } reader;

    plugin.getExtensions (reader);
    return reader.names;
}

void checkPrograms (juce::AudioPluginInstance& plugin)
{
    // The SDK's validator fails a program without a name.
    const auto names = programNames (plugin);
    check (names == juce::StringArray ("Tarvelo"), "the program list holds \"" + names.joinIntoString ("\", \"") + "\", expected one \"Tarvelo\"");
    std::cout << "programs: one, named " << names[0] << std::endl;
}

void applyAssignments (juce::AudioPluginInstance& plugin, const Settings& settings)
{
    for (const auto& [index, value] : settings.assignments)
        plugin.getParameters()[index]->setValueNotifyingHost (normalised (index, value));
}

void render (juce::AudioPluginInstance& plugin, const Settings& settings)
{
    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;
    check (FloatWav::read (settings.input, audio, sampleRate), "cannot read audio from " + settings.input.getFullPathName());
    check (audio.getNumChannels() == plugin.getTotalNumInputChannels(),
           "the plug-in takes " + juce::String (plugin.getTotalNumInputChannels()) + " channels, the input has " + juce::String (audio.getNumChannels()));

    plugin.setNonRealtime (settings.offline);
    plugin.prepareToPlay (sampleRate, settings.blockSize);

    juce::AudioBuffer<float> block (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), settings.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += settings.blockSize)
    {
        const auto count = juce::jmin (settings.blockSize, audio.getNumSamples() - start);
        block.setSize (block.getNumChannels(), count, false, false, true);
        block.clear();

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, audio, channel, start, count);

        plugin.processBlock (block, midi);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.copyFrom (channel, start, block, channel, 0, count);
    }

    std::cout << "rendered " << audio.getNumSamples() << " frames at " << sampleRate << " Hz in blocks of "
              << settings.blockSize << (settings.offline ? " offline" : " in real time") << "; reported latency " << plugin.getLatencySamples() << " samples" << std::endl;
    plugin.releaseResources();
    check (FloatWav::write (settings.output, audio, sampleRate), "cannot write " + settings.output.getFullPathName());
}

// The processor's own state inside the host's VST3 state: the component part.
std::unique_ptr<juce::XmlElement> processorStateIn (const juce::MemoryBlock& hostState)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    check (host != nullptr && host->getChildByName ("IComponent") != nullptr, "the host's VST3 state has no component state");

    juce::MemoryBlock component;
    check (component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText()), "the component state is not base64");
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
}

void checkStateRoundTrip (juce::AudioPluginInstance& source, const Settings& settings)
{
    juce::MemoryBlock state;
    source.getStateInformation (state);

    const auto xml = processorStateIn (state);
    check (xml != nullptr && xml->hasTagName ("PARAMETERS"), "the plug-in's saved state is not a PARAMETERS document");

    for (const auto& [index, value] : settings.assignments)
    {
        const auto* param = xml->getChildByAttribute ("id", expectedParameters[index].id);
        check (param != nullptr, juce::String ("the saved state lacks ") + expectedParameters[index].id);
        const auto saved = static_cast<float> (param->getDoubleAttribute ("value"));
        check (std::abs (saved - value) <= 1.0e-4f * juce::jmax (1.0f, std::abs (value)),
               juce::String ("the saved state holds ") + expectedParameters[index].id + " = " + juce::String (saved) + ", set " + juce::String (value));
    }

    auto restored = loadPlugin (settings.bundle, 48000.0, settings.blockSize);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int i = 0; i < expectedParameters.size(); ++i)
    {
        const auto expected = source.getParameters()[i]->getValue();
        const auto actual = restored->getParameters()[i]->getValue();
        check (std::abs (expected - actual) < 1.0e-6f, juce::String (expectedParameters[i].name) + " restored as " + juce::String (actual)
                                                           + " (normalised), saved " + juce::String (expected));
    }

    std::cout << "state: " << state.getSize() << " bytes through the plug-in interface; the processor's PARAMETERS document holds the "
              << settings.assignments.size() << " set value(s); a second instance restored all " << expectedParameters.size() << " parameters" << std::endl;
}

int run (const juce::StringArray& args)
{
    try
    {
        const auto settings = parseArguments (args);
        check (settings.bundle.isDirectory(), "no VST3 bundle at " + settings.bundle.getFullPathName());

        auto plugin = loadPlugin (settings.bundle, 48000.0, settings.blockSize);
        checkParameters (*plugin);
        checkPrograms (*plugin);
        applyAssignments (*plugin, settings);
        render (*plugin, settings);
        checkStateRoundTrip (*plugin, settings);
        return 0;
    }
    catch (const CheckFailed& failure)
    {
        std::cerr << "vst3-host-check: " << failure.what() << std::endl;
        return 1;
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return run (juce::StringArray (argv + 1, argc - 1));
}
