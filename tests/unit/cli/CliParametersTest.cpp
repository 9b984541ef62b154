/*
 * Checks, in process, how tarvelo-cli reads its command line and turns text into parameter values.
 * The assignment and automation tests hand ID=VALUE or ID=TIME:VALUE text to a processor and look
 * at the value it then holds, or at the error. The catalogue tests compare the printed parameter
 * list with the table in the engine and with a checked-in JSON file. The command line tests parse
 * argument lists into a CommandLine and read its fields back, so no audio is rendered here. Most
 * tests walk a table of cases, and error texts are matched by a telling part of the message.
 */
#include "engine/params/ParameterTable.h"
#include "engine/TarveloAudioProcessor.h"
#include "files/ParameterAssignment.h"
#include "files/ParameterAutomation.h"
#include "tarvelo-cli/CommandLine.h"
#include "tarvelo-cli/ParameterCatalogue.h"

#include <gtest/gtest.h>

namespace
{
// One accepted assignment. The expected value is in the parameter's own units, so a choice is
// given by its index and a switch by 0 or 1.
struct GoodAssignment
{
    const char* text;
    const char* id;
    float expected;
};

// The stored value is compared, not the text, so a row proves both that the name was understood
// and that the number was rounded to the parameter's step.
TEST (CliParameterAssignment, TakesValuesInTheParametersOwnTermsAndSnapsThem)
{
    // For example, clipLevel has a step of 0.01, so -2.347 is stored as -2.35. A choice may be
    // given by its text in either case or by its index: "x16" is the fifth of x1, x2, x4, x8, x16
    // and so gives 4. Spaces around the name or the value are ignored, but those inside "Hard
    // Clip" belong to it.
    const GoodAssignment cases[] {
        { "clipLevel=-2.347", ParamID::clipLevel, -2.35f },
        { "saturator=33.33", ParamID::saturator, 33.3f },
        { "inputGain=24", ParamID::inputGain, 24.0f },
        { "inputGain=-24", ParamID::inputGain, -24.0f },
        { "filterCutoff= 50 ", ParamID::filterCutoff, 50.0f },
        { "mode=Hard Clip", ParamID::mode, 2.0f },
        { "mode=soft clip classic", ParamID::mode, 0.0f },
        { "mode=1", ParamID::mode, 1.0f },
        { "oversamplingOffline=x16", ParamID::oversamplingOffline, 4.0f },
        { "oversamplingRT=0", ParamID::oversamplingRT, 0.0f },
        { "filterType=Minimum-Phase", ParamID::filterType, 1.0f },
        { "ceilingOn=off", ParamID::ceilingOn, 0.0f },
        { "silenceBypass=FALSE", ParamID::silenceBypass, 0.0f },
        { "assistant=1", ParamID::assistant, 1.0f },
        { "waveHalf=true", ParamID::waveHalf, 1.0f },
        // By the name "params" prints, or the id in another case.
        { "Clip=-2", ParamID::clipLevel, -2.0f },
        { "gain (out)=-1.5", ParamID::outputGain, -1.5f },
        { "InputGain=3", ParamID::inputGain, 3.0f },
        { "CLIPLEVEL=-1", ParamID::clipLevel, -1.0f },
        { "Oversampling (Render)=x16", ParamID::oversamplingOffline, 4.0f },
        { " Soft-Clip Saturator =50", ParamID::saturator, 50.0f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row starts from the defaults, so a value left by an earlier row
        // cannot make a later one pass.
        TarveloAudioProcessor processor;
        const auto result = ParameterAssignment::apply (processor, c.text);

        ASSERT_TRUE (result.wasOk()) << c.text << ": " << result.getErrorMessage();
        // getRawParameterValue gives the value in real units, not the normalised 0 to 1 that hosts
        // use. The tolerance only covers float rounding and is far below the 0.01 step, so an
        // unsnapped -2.347 would fail.
        EXPECT_NEAR (processor.getValueTreeState().getRawParameterValue (c.id)->load(), c.expected, 1.0e-4f) << c.text;
    }
}

// One refused assignment, with a part of the error that has to appear. Several rows check the
// range or the list of choices in it, because that is what tells the user how to correct the
// command.
struct BadAssignment
{
    const char* text;
    const char* messagePart;
};

// A refused text must leave the whole parameter state as it was, not just the parameter it names.
TEST (CliParameterAssignment, RefusesWhatTheParameterCannotTakeAndSaysWhatItCan)
{
    // Limits are tested just past their ends: 24.5 against 24.00, 0.01 against 0.00, index 3 where
    // 0 to 2 exist. "nan" and "inf" are refused as not being numbers at all, and so is "3dB",
    // since a unit after the number is not accepted.
    const BadAssignment cases[] {
        { "loudness=3", "unknown parameter \"loudness\"; the parameters (by id, or by name as params prints it) are inputGain, clipLevel, mode," },
        { "Gain=3", "unknown parameter \"Gain\"" },
        { "inputGain=24.5", "inputGain 24.5 is outside its range -24.00 to 24.00 dB" },
        { "clipLevel=0.01", "outside its range -30.00 to 0.00 dB" },
        { "saturator=-0.1", "outside its range 0.0 to 100.0 %" },
        { "inputGain=3dB", "inputGain takes a number from -24.00 to 24.00 dB, not \"3dB\"" },
        { "inputGain=nan", "takes a number" },
        { "inputGain=inf", "takes a number" },
        { "inputGain=", "takes a number" },
        { "mode=Medium", "mode takes one of \"Soft Clip Classic\", \"Soft Clip Pro\", \"Hard Clip\" or an index 0 to 2" },
        { "mode=3", "or an index 0 to 2, not \"3\"" },
        { "mode=-1", "or an index 0 to 2" },
        { "oversamplingRT=x128", "\"x32\", \"x64\" or an index 0 to 6" },
        { "ceilingOn=maybe", "ceilingOn takes on/off, true/false or 1/0, not \"maybe\"" },
        { "inputGain", "--set takes ID=VALUE" },
        { "=3", "--set takes ID=VALUE" },
    };

    for (const auto& c : cases)
    {
        TarveloAudioProcessor processor;
        // The state as XML text covers all parameters in one comparison, so a write to the wrong
        // parameter would show as well.
        const auto before = processor.getValueTreeState().copyState().toXmlString();
        const auto result = ParameterAssignment::apply (processor, c.text);

        ASSERT_TRUE (result.failed()) << c.text;
        EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart)) << c.text << " gave: " << result.getErrorMessage();
        EXPECT_EQ (processor.getValueTreeState().copyState().toXmlString(), before) << c.text << " changed a parameter";
    }
}

// Two parameters, one's name being the other's id in another case.
class CollidingNames final : public juce::AudioProcessor
{
public:
    CollidingNames()
    {
        // addParameter hands the parameter to the processor, which deletes it. The clash is
        // between the name "Level" here and the id "level" on the next line, which differ only in
        // case.
        addParameter (new juce::AudioParameterFloat (juce::ParameterID { "drive", 1 }, "Level", 0.0f, 1.0f, 0.5f));
        addParameter (new juce::AudioParameterFloat (juce::ParameterID { "level", 1 }, "Output", 0.0f, 1.0f, 0.5f));
    }

    // The overrides from here on do the least that AudioProcessor's pure virtual methods allow.
    // The tests only look parameters up and never play audio through this class.
    const juce::String getName() const override { return "CollidingNames"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// The exact id always wins; words that name two parameters in other ways are
// refused, naming both.
TEST (CliParameterAssignment, NamesThatFitTwoParametersAreRefused)
{
    CollidingNames processor;
    // lookUp reports through its Result and hands the parameter back through this pointer, so the
    // pointer is read only after the Result has been asserted to be ok.
    juce::RangedAudioParameter* parameter = nullptr;

    // "level" is the exact id of the second parameter and, ignoring case, also the name of the
    // first. The exact id decides, so this is not ambiguous.
    ASSERT_TRUE (ParameterAssignment::lookUp (processor, "level", parameter).wasOk());
    EXPECT_EQ (parameter->getParameterID(), "level");

    // "LEVEL" is nobody's exact id. Ignoring case it fits drive by its name and level by its id,
    // and neither kind of match outranks the other.
    const auto ambiguous = ParameterAssignment::lookUp (processor, "LEVEL", parameter);
    EXPECT_EQ (ambiguous.getErrorMessage(),
               "parameter \"LEVEL\" is ambiguous: it names drive (\"Level\") and level (\"Output\"); give the id");

    // Automation resolves names by the same rule. "Level" is spelt exactly as drive's name, yet it
    // is still refused, so only an exact id settles a clash.
    ParameterAutomation automation;
    EXPECT_TRUE (automation.add (processor, "Level=0:0.1").getErrorMessage().contains ("is ambiguous"));
}

// The order matters as much as the content: entries must follow ParameterTable::all, and the
// checks further down pick entries by their position in it.
TEST (CliParameterCatalogue, ListsEveryParameterAsDeclared)
{
    TarveloAudioProcessor processor;
    const auto entries = ParameterCatalogue::asVar (processor);
    juce::StringArray expectedOrder;

    for (const auto& definition : ParameterTable::all)
        expectedOrder.add (definition.id);

    // An assertion and not an expectation, because the loop and the fixed indexes below would read
    // past the end of a shorter list.
    ASSERT_EQ (entries.size(), expectedOrder.size());

    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (entries[i]["id"].toString(), expectedOrder[i]);

    const auto& clip = entries[1];
    EXPECT_EQ (clip["name"].toString(), "Clip");
    EXPECT_EQ (clip["kind"].toString(), "float");
    EXPECT_DOUBLE_EQ (static_cast<double> (clip["min"]), -30.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (clip["max"]), 0.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (clip["step"]), 0.01);
    EXPECT_DOUBLE_EQ (static_cast<double> (clip["default"]), -3.0);
    EXPECT_EQ (clip["unit"].toString(), "dB");

    // A choice is described by its list of texts. Its default appears twice, as the text in
    // "default" and as the position in "defaultIndex", here "Soft Clip Pro" at 1.
    const auto& mode = entries[2];
    EXPECT_EQ (mode["kind"].toString(), "choice");
    EXPECT_EQ (mode["choices"].size(), 3);
    EXPECT_EQ (mode["choices"][2].toString(), "Hard Clip");
    EXPECT_EQ (mode["default"].toString(), "Soft Clip Pro");
    EXPECT_EQ (static_cast<int> (mode["defaultIndex"]), 1);

    EXPECT_EQ (entries[4]["kind"].toString(), "switch");
    EXPECT_TRUE (static_cast<bool> (entries[4]["default"]));
    EXPECT_EQ (entries[8]["default"].toString(), "x64");

    const auto table = juce::StringArray::fromLines (ParameterCatalogue::asTable (processor).trimEnd());
    ASSERT_EQ (table.size(), expectedOrder.size() + 1);
    EXPECT_TRUE (table[9].startsWith ("oversamplingOffline"));
    EXPECT_TRUE (table[9].contains ("x1 | x2 | x4 | x8 | x16 | x32 | x64"));
}

// The checked-in catalogue pins every id, range, step, default and choice;
// a change to any of them has to change it too, on purpose.
TEST (CliParameterCatalogue, IsTheCheckedInCatalogue)
{
    TarveloAudioProcessor processor;
    const auto golden = juce::File (TARVELO_GOLDEN_DIR).getChildFile ("parameters.json").loadFileAsString();
    // loadFileAsString returns an empty string for a file it cannot open. Without this check a
    // wrong TARVELO_GOLDEN_DIR would show up as a confusing difference in the comparison.
    ASSERT_TRUE (golden.isNotEmpty());
    EXPECT_EQ (ParameterCatalogue::asJson (processor).trim(), golden.trim());
}

TEST (CliCommandLine, ReadsARenderWithEveryOption)
{
    CommandLine commandLine;
    // File names and options are mixed on purpose: the output comes after a --set, and a second
    // --set follows later. The first plain word is the input and the second the output, wherever
    // the options stand.
    const auto result = CommandLine::parse ({ "render", "/a/in.wav", "--set", "mode=Hard Clip", "/b/out.flac", "--block", "64",
                                              "--realtime", "--no-latency-compensation", "--report", "--set", "inputGain=3",
                                              "--state", "/c/s.bin", "--save-state", "/c/t.bin" },
                                            commandLine);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    const auto& request = commandLine.request;
    EXPECT_EQ (commandLine.command, CommandLine::Command::render);
    EXPECT_EQ (request.input, juce::File ("/a/in.wav"));
    EXPECT_EQ (request.output, juce::File ("/b/out.flac"));
    // Repeated --set options are collected in the order given rather than the last one replacing
    // the others.
    EXPECT_EQ (request.assignments, juce::StringArray ({ "mode=Hard Clip", "inputGain=3" }));
    EXPECT_EQ (request.blockSize, 64);
    EXPECT_TRUE (request.realtime);
    EXPECT_FALSE (request.compensateLatency);
    EXPECT_TRUE (request.report);
    EXPECT_EQ (request.stateFile, juce::File ("/c/s.bin"));
    EXPECT_EQ (request.saveStateFile, juce::File ("/c/t.bin"));
    // --ogg-quality was not given, so this is its default.
    EXPECT_EQ (request.oggQuality, 8);

    // "--" ends the options: a file may start with a dash.
    ASSERT_TRUE (CommandLine::parse ({ "render", "--ogg-quality", "3", "--", "/a/-in.wav", "--report" }, commandLine).wasOk());
    EXPECT_EQ (commandLine.request.input, juce::File ("/a/-in.wav"));
    // After "--" even "--report" is a plain file name. It is relative, so it is resolved against
    // the current folder.
    EXPECT_EQ (commandLine.request.output, juce::File::getCurrentWorkingDirectory().getChildFile ("--report"));
    // The parse above set report to true in this same object. Finding it false shows that a new
    // parse does not keep options from the one before.
    EXPECT_FALSE (commandLine.request.report);
    EXPECT_EQ (commandLine.request.oggQuality, 3);
    EXPECT_EQ (commandLine.request.sampleFormat, OutputAudioFile::SampleFormat::automatic);

    for (const auto& [word, sampleFormat] : { std::pair { "16", OutputAudioFile::SampleFormat::int16 },
                                              std::pair { "24", OutputAudioFile::SampleFormat::int24 },
                                              std::pair { "32", OutputAudioFile::SampleFormat::int32 },
                                              std::pair { "float", OutputAudioFile::SampleFormat::float32 } })
    {
        CommandLine parsed;
        ASSERT_TRUE (CommandLine::parse ({ "render", "a.wav", "b.wav", "--bit-depth", word }, parsed).wasOk()) << word;
        EXPECT_EQ (parsed.request.sampleFormat, sampleFormat) << word;
    }
}

TEST (CliCommandLine, TakesOnlyUtf8Arguments)
{
    // The bytes c3 a9 are the UTF-8 form of one accented letter. In the next line e9 alone is that
    // letter in Latin-1, but in UTF-8 it opens a three-byte sequence that the following "." cannot
    // continue.
    const char* utf8[] { "tarvelo-cli", "render", "caf\xc3\xa9.wav" };
    const char* latin1[] { "tarvelo-cli", "render", "caf\xe9.wav" };
    juce::StringArray arguments;

    ASSERT_TRUE (CommandLine::readProgramArguments (3, utf8, arguments).wasOk());
    // The program's own name is dropped, so the file name, third in the array, is at index 1. The
    // error below still counts from the program's name as 0, which makes the same file argument 2.
    EXPECT_EQ (arguments[1], juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")));

    const auto refused = CommandLine::readProgramArguments (3, latin1, arguments);
    EXPECT_EQ (refused.getErrorMessage(), "argument 2 is not UTF-8 text; tarvelo-cli takes file names in UTF-8 only");
}

TEST (CliCommandLine, ReadsASnapshotWithEveryOption)
{
    CommandLine commandLine;
    const auto result = CommandLine::parse ({ "snapshot", "--set", "mode=Hard Clip", "/b/editor.png", "--zoom", "125",
                                              "--demo", "--state", "/c/s.bin", "--set", "inputGain=3" },
                                            commandLine);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    const auto& request = commandLine.snapshot;
    EXPECT_EQ (commandLine.command, CommandLine::Command::snapshot);
    EXPECT_EQ (request.output, juce::File ("/b/editor.png"));
    EXPECT_EQ (request.assignments, juce::StringArray ({ "mode=Hard Clip", "inputGain=3" }));
    EXPECT_EQ (request.zoomPercent, 125);
    EXPECT_TRUE (request.playDemo);
    EXPECT_EQ (request.stateFile, juce::File ("/c/s.bin"));

    ASSERT_TRUE (CommandLine::parse ({ "snapshot", "/b/editor.png" }, commandLine).wasOk());
    // The earlier parse left 125 and true in this object, so both are back at their defaults. A
    // zoom of 0 stands for no --zoom given.
    EXPECT_EQ (commandLine.snapshot.zoomPercent, 0);
    EXPECT_FALSE (commandLine.snapshot.playDemo);
}

TEST (CliCommandLine, RefusesMalformedCommands)
{
    // Some rows look nearly right: "1e3" is no sample count, "Float" fails for its capital, and
    // "0150" for its leading zero. In the row with "--", the later "--report" counts as a third
    // file, hence too many arguments.
    const std::vector<std::pair<juce::StringArray, const char*>> cases {
        { { "render", "in.wav" }, "needs an input and an output" },
        { { "render", "a.wav", "b.wav", "c.wav" }, "too many arguments for render: \"c.wav\"" },
        { { "demo" }, "demo needs an output file" },
        { { "render", "a.wav", "b.wav", "--block", "0" }, "--block needs a number of samples from 1 to 65536" },
        { { "render", "a.wav", "b.wav", "--block", "1e3" }, "--block needs" },
        { { "render", "a.wav", "b.wav", "--block" }, "--block needs" },
        { { "render", "a.wav", "b.wav", "--set" }, "--set needs ID=VALUE" },
        { { "render", "a.wav", "b.wav", "--state" }, "--state needs a file name" },
        { { "render", "a.wav", "b.wav", "--loud" }, "unknown option --loud" },
        { { "render", "a.wav", "b.wav", "--ogg-quality", "11" }, "--ogg-quality needs a Vorbis quality from 0 to 10" },
        { { "render", "a.wav", "b.wav", "--ogg-quality", "-1" }, "--ogg-quality needs" },
        { { "render", "a.wav", "b.wav", "--bit-depth", "20" }, "--bit-depth needs 16, 24, 32 or float" },
        { { "render", "a.wav", "b.wav", "--bit-depth", "Float" }, "--bit-depth needs" },
        { { "render", "a.wav", "--", "b.wav", "--report" }, "too many arguments for render: \"--report\"" },
        { { "params", "--yaml" }, "unknown option --yaml for params" },
        { { "params", "all" }, "too many arguments for params: \"all\"" },
        { { "snapshot" }, "snapshot needs an output file" },
        { { "snapshot", "a.png", "b.png" }, "too many arguments for snapshot: \"b.png\"" },
        { { "snapshot", "a.png", "--zoom" }, "--zoom needs a percentage" },
        { { "snapshot", "a.png", "--zoom", "150%" }, "--zoom needs a percentage" },
        { { "snapshot", "a.png", "--zoom", "0150" }, "--zoom needs a percentage" },
        { { "snapshot", "a.png", "--set" }, "--set needs ID=VALUE" },
        { { "snapshot", "a.png", "--state" }, "--state needs a file name" },
        { { "snapshot", "a.png", "--report" }, "unknown option --report" },
        { { "mix" }, "unknown command \"mix\"" },
    };

    for (const auto& [arguments, messagePart] : cases)
    {
        CommandLine commandLine;
        const auto result = CommandLine::parse (arguments, commandLine);
        ASSERT_TRUE (result.failed()) << arguments.joinIntoString (" ");
        EXPECT_TRUE (result.getErrorMessage().contains (messagePart)) << result.getErrorMessage();
    }
}
} // namespace

namespace
{
// The parameter's current value in its own units. getValue gives the normalised 0 to 1, which
// convertFrom0to1 maps back to the range. The id must exist, since the result of find is used
// without a check.
float realValue (juce::AudioProcessor& processor, const char* id)
{
    auto* parameter = ParameterAssignment::find (processor, id);
    return parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace

// A float moves in a line between its points and holds the first and last
// beyond them; a choice steps at its point's time.
TEST (CliAutomation, MovesNumbersInLinesAndStepsChoices)
{
    TarveloAudioProcessor processor;
    ParameterAutomation automation;
    ASSERT_TRUE (automation.add (processor, "clipLevel=1:-10,3:-20").wasOk());
    ASSERT_TRUE (automation.add (processor, "mode=0:Soft Clip Classic,2:Hard Clip").wasOk());

    const struct
    {
        // clipLevel runs from -10 at 1 s to -20 at 3 s, so 1.5 s is a quarter of the way and gives
        // -12.5. At 0 s the first point already holds, at 9 s the last. mode switches exactly at 2
        // s, without passing through the choice between.
        double seconds;
        float clipLevel;
        const char* mode;
    } cases[] { { 0.0, -10.0f, "Soft Clip Classic" }, { 1.5, -12.5f, "Soft Clip Classic" }, { 2.0, -15.0f, "Hard Clip" }, { 9.0, -20.0f, "Hard Clip" } };

    for (const auto& c : cases)
    {
        automation.applyAt (c.seconds);
        // Automated values may be snapped to the 0.01 step, which moves them by up to 0.005, so
        // the tolerance is just above that.
        EXPECT_NEAR (realValue (processor, "clipLevel"), c.clipLevel, 0.006f) << c.seconds;
        EXPECT_EQ (processor.getTarveloParameters().mode.getCurrentChoiceName(), c.mode) << c.seconds;
    }
}

TEST (CliAutomation, RefusesWhatItCannotFollow)
{
    // Values are checked as they are for --set, when the points are added and not when they are
    // reached. Two points at the same time are refused like ones that go back, since a line
    // between them would have no length.
    const std::pair<const char*, const char*> cases[] {
        { "clipLevel", "--automate takes ID=TIME:VALUE" },
        { "loudness=0:1", "unknown parameter \"loudness\"" },
        { "clipLevel=0:5", "clipLevel 5 is outside its range -30.00 to 0.00 dB" },
        { "mode=0:Soft", "mode takes one of" },
        { "clipLevel=1:-3,1:-4", "the times must increase from point to point (1 s comes after 1 s)" },
        { "clipLevel=2:-3,1:-4", "the times must increase" },
        { "clipLevel=-1:-3", "each point is TIME:VALUE with the time in seconds, not \"-1:-3\"" },
        { "clipLevel=1s:-3", "each point is TIME:VALUE" },
        { "clipLevel=1", "each point is TIME:VALUE" },
        { "clipLevel=", "no points" },
    };

    for (const auto& [text, messagePart] : cases)
    {
        TarveloAudioProcessor processor;
        ParameterAutomation automation;
        const auto result = automation.add (processor, text);
        EXPECT_TRUE (result.getErrorMessage().contains (messagePart)) << text << ": " << result.getErrorMessage();
    }

    // Here the same ParameterAutomation is used twice, unlike in the loop above. A second curve
    // for a parameter is an error and does not replace or extend the first.
    TarveloAudioProcessor processor;
    ParameterAutomation automation;
    ASSERT_TRUE (automation.add (processor, "clipLevel=0:-3").wasOk());
    EXPECT_TRUE (automation.add (processor, "clipLevel=1:-4").getErrorMessage().contains ("clipLevel is automated twice"));
}
