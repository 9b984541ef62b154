/*
 * Exercises saving and restoring the processor's state: what the bytes hold, what comes back from
 * them, and what damaged, partial, foreign or older states do. A state comes from a processor,
 * from hand-written XML or from a stored file, goes into a processor, and the values, the zoom or
 * the next save are then compared. Where a test needs to tell a reset from a restore that did
 * nothing, the receiving processor is moved away from its defaults first. setStateInformation
 * returns nothing, so restoreState is called where the outcome itself is checked.
 */
#include <gtest/gtest.h>

#include "engine/params/SavedStateFilter.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/HostileStates.h"
#include "support/ProcessorTestHelpers.h"

#include <cmath>
#include <cstring>

namespace
{
using ProcessorTest::allValues;

// Saves the way a host does, so the tests see the bytes that would land in a project.
juce::MemoryBlock savedState (TarveloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A processor moved away from every default, with a zoom stored on its tree.
void changeEverything (TarveloAudioProcessor& processor)
{
    // Values are in each parameter's own units, a choice by its index and a switch as 0 or 1. The
    // sixteen-parameter test below builds its expectation from this list, so a later setting added
    // here has to be put back to its default there.
    const std::pair<const char*, float> changes[] {
        { "inputGain", 5.5f },
        { "clipLevel", -12.34f },
        { "mode", 2.0f },
        { "saturator", 71.2f },
        { "ceilingOn", 0.0f },
        { "ceilingLevel", -1.5f },
        { "outputGain", -7.25f },
        { "oversamplingRT", 2.0f },
        { "oversamplingOffline", 3.0f },
        { "filterType", 1.0f },
        { "filterCutoff", 42.5f },
        { "filterSteepness", 2.0f },
        { "silenceBypass", 0.0f },
        { "assistant", 1.0f },
        { "waveHalf", 1.0f },
        { "waveFast", 1.0f },
        { "ceilingMode", 1.0f },
        { "delta", 1.0f },
        { "channels", 2.0f },
    };

    for (const auto& [id, value] : changes)
        ProcessorTest::set (processor, id, value);

    // The zoom is no parameter but a property on the root of the tree, so it is saved as an
    // attribute of the root element. The null leaves the change out of any undo history.
    processor.getValueTreeState().state.setProperty ("uiZoomPct", 150.0, nullptr);
}

} // namespace

TEST (SavedState, RestoresEveryParameterAndTheZoomIntoAnotherProcessor)
{
    TarveloAudioProcessor source;
    changeEverything (source);
    const auto block = savedState (source);

    // Starts at its defaults, so moved values can only have come from the block.
    TarveloAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (allValues (restored), allValues (source));
    EXPECT_EQ (static_cast<double> (restored.getValueTreeState().state.getProperty ("uiZoomPct")), 150.0);
    // A fixed number beside the comparison above, so that two processors that are wrong in the
    // same way do not pass.
    EXPECT_FLOAT_EQ (restored.getValueTreeState().getRawParameterValue ("clipLevel")->load(), -12.34f);
}

TEST (SavedState, IsParameterXmlWithRealValues)
{
    TarveloAudioProcessor processor;
    ProcessorTest::set (processor, "clipLevel", -6.0f);
    const auto block = savedState (processor);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    // Parameters that were never touched are written too, not just the one set above.
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()));
    EXPECT_EQ (xml->getNumAttributes(), 0); // no editor has written a zoom yet

    auto* clip = xml->getChildByAttribute ("id", "clipLevel");
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->hasTagName ("PARAM"));
    EXPECT_DOUBLE_EQ (clip->getDoubleAttribute ("value"), -6.0);
    // mode was not set here, so this is its default index, written out like any other value.
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "mode")->getDoubleAttribute ("value"), 1.0);
}

TEST (SavedState, BadBlocksChangeNothing)
{
    TarveloAudioProcessor reference;
    changeEverything (reference);
    const auto good = savedState (reference);

    for (const auto& c : HostileStates::all (good))
    {
        SCOPED_TRACE (c.what);
        TarveloAudioProcessor processor;
        // From moved settings, a refusal that fell back to the defaults would show as a change.
        changeEverything (processor);
        const auto before = allValues (processor);

        // This call reports nothing, so unchanged values are the one sign of a refusal.
        // restoreState then gets the same bytes on the same processor and has to give a reason as
        // well.
        processor.setStateInformation (c.data(), c.size);
        EXPECT_EQ (allValues (processor), before);

        const auto restored = processor.restoreState (c.data(), c.size);
        EXPECT_TRUE (restored.failed());
        EXPECT_TRUE (restored.getErrorMessage().isNotEmpty());
        EXPECT_EQ (allValues (processor), before);
        // The zoom sits outside the parameter values compared above, so a refused state that
        // replaced the tree's root would show here.
        EXPECT_EQ (static_cast<double> (processor.getValueTreeState().state.getProperty ("uiZoomPct")), 150.0);
    }
}

TEST (SavedState, RestoringAndSavingAgainGivesTheSameBytes)
{
    TarveloAudioProcessor fresh;
    TarveloAudioProcessor changed;
    changeEverything (changed);

    // The first source has no zoom on its root and the second has one, so both forms of the root
    // go through the round trip.
    for (auto* source : { &fresh, &changed })
    {
        const auto block = savedState (*source);
        TarveloAudioProcessor restored;
        restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        // Equal bytes mean that the order of the entries and the way numbers are written survive
        // as well, so opening a project and saving it gives no difference.
        EXPECT_EQ (savedState (restored), block);
    }
}

// A state with the right root but written by something else: every parameter
// still holds a real number in its range afterwards, and the chain's output
// stays finite. A value that is not a finite number counts as a missing entry,
// which the framework's restore sets to the parameter's default.
TEST (SavedState, ForeignParameterXmlGivesOnlyRealValuesInRange)
{
    // params is what goes inside the PARAMETERS element. expected names just the settings the case
    // is about; the others are covered by the range check further down.
    struct Case
    {
        const char* what;
        const char* params;
        std::vector<std::pair<const char*, float>> expected;
    };
    // In the first two cases the expected numbers are the defaults. 12abc gives 0 and not 12, so a
    // number with a tail is not read in part, and 1e999 overflows to infinity, which counts as not
    // finite. Real numbers outside the range are clamped instead: 50 on clipLevel becomes 0, its
    // top, and 7 on mode becomes 2, its last index. A PARAM nested inside another and an element
    // with a different tag are ignored, so mode ends at 2. Among duplicates junk is passed over
    // and -6 wins over the later -20.
    const Case cases[] {
        { "text values",
          R"(<PARAM id="clipLevel" value="loud"/><PARAM id="mode" value=""/><PARAM id="inputGain" value="12abc"/>)"
          R"(<PARAM id="outputGain" value="0x10"/><PARAM id="saturator"/>)",
          { { "clipLevel", -3.0f }, { "mode", 1.0f }, { "inputGain", 0.0f }, { "outputGain", 0.0f }, { "saturator", 25.0f } } },
        { "not finite",
          R"(<PARAM id="clipLevel" value="nan"/><PARAM id="ceilingLevel" value="NaN"/><PARAM id="inputGain" value="inf"/>)"
          R"(<PARAM id="outputGain" value="-inf"/><PARAM id="filterCutoff" value="1e999"/>)",
          { { "clipLevel", -3.0f }, { "ceilingLevel", 0.0f }, { "inputGain", 0.0f }, { "outputGain", 0.0f }, { "filterCutoff", 100.0f } } },
        { "out of range",
          R"(<PARAM id="clipLevel" value="50"/><PARAM id="inputGain" value="-1000"/><PARAM id="mode" value="7"/>)"
          R"(<PARAM id="oversamplingRT" value="-3"/><PARAM id="ceilingOn" value="1e30"/>)",
          { { "clipLevel", 0.0f }, { "inputGain", -24.0f }, { "mode", 2.0f }, { "oversamplingRT", 0.0f }, { "ceilingOn", 1.0f } } },
        { "unknown ids and other elements",
          R"(<PARAM id="bogus" value="1"/><PARAM id="" value="3"/><PARAM value="-20"/><OTHER id="mode" value="0"/>)"
          R"(<PARAM id="clipLevel" value="-20"><PARAM id="mode" value="0"/></PARAM><PARAM id="mode" value="2"/>)",
          { { "clipLevel", -20.0f }, { "mode", 2.0f } } },
        { "duplicates: the first number counts",
          R"(<PARAM id="clipLevel" value="junk"/><PARAM id="clipLevel" value="-6"/><PARAM id="clipLevel" value="-20"/>)",
          { { "clipLevel", -6.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarveloAudioProcessor processor;
        changeEverything (processor);
        const auto block = HostileStates::binaryState (juce::String (R"(<?xml version="1.0"?><PARAMETERS uiZoomPct="125">)") + c.params
                                                       + "</PARAMETERS>");

        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue (id)->load(), value) << id;

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto real = processor.getValueTreeState().getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (real) && real >= range.start && real <= range.end) << ranged->paramID << " " << real;
        }

        // The processor held 150 before, so 125 shows that the state was accepted and its root
        // taken over.
        EXPECT_EQ (static_cast<double> (processor.getValueTreeState().state.getProperty ("uiZoomPct")), 125.0);

        // What is saved next is well formed again: one PARAM per parameter
        // (and the unknown ones carried along).
        const auto saved = savedState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        // Counts the saved entries whose id names a parameter. A duplicate left in the tree would
        // make the count too high, a dropped entry too low.
        int known = 0;

        for (const auto* param : xml->getChildIterator())
            known += processor.getValueTreeState().getParameter (param->getStringAttribute ("id")) != nullptr ? 1 : 0;

        EXPECT_EQ (known, static_cast<int> (ParameterTable::all.size()));

        ProcessorTest::set (processor, "silenceBypass", 0.0f);
        // prepareToPlay does not record the rate and block size on the JUCE base class, so this
        // goes first, as in a host.
        processor.setRateAndBufferSizeDetails (48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
        // Matches the 64 samples prepared above; a block must not be longer than what was
        // announced.
        auto buffer = ProcessorTest::constantBlock (2, 64, 0.9f);
        ProcessorTest::process (processor, buffer);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 64)));
    }
}

// A state written by a later version with a parameter this build does not
// know: the known ones are restored, the unknown one is saved again as it
// came, so opening and saving a project here does not lose it.
TEST (SavedState, UnknownParametersAreCarriedToTheNextSave)
{
    const auto block = HostileStates::binaryState (R"(<?xml version="1.0"?><PARAMETERS uiZoomPct="125">)"
                                                   R"(<PARAM id="clipLevel" value="-7.5"/><PARAM id="lookAhead" value="2.5"/>)"
                                                   R"(<PARAM id="stereoLink" value="some &amp; text"/><PARAM id="lookAhead" value="9"/>)"
                                                   R"(<PARAM id="mode" value="0"/></PARAMETERS>)");
    TarveloAudioProcessor processor;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("clipLevel")->load(), -7.5f);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("mode")->load(), 0.0f);

    const auto saved = savedState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    // lookAhead comes in twice but is kept once, with its first value 2.5. Together with
    // stereoLink that makes the two extra entries.
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()) + 2);

    // The parser turns the escaped ampersand into a plain one, and saving has to escape it again
    // for this text to come back.
    for (const auto& [id, value] : { std::pair { "lookAhead", "2.5" }, std::pair { "stereoLink", "some & text" } })
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_EQ (param->getStringAttribute ("value"), value);
        // Just id and value: nothing was added to the entry on its way through.
        EXPECT_EQ (param->getNumAttributes(), 2);
    }

    // And through one more round, byte for byte.
    TarveloAudioProcessor again;
    // Starts from the first save and not from the hand-written block. That save has already filled
    // in the missing parameters and dropped the second lookAhead, so from here on the bytes must
    // stay the same.
    again.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (savedState (again), saved);
}

// What a hand-edited state may hold and the parser handles: comments, CDATA,
// references to characters XML allows.
TEST (SavedState, CommentsCdataAndCharacterReferencesAreRead)
{
    // The two numeric references stand for the same letter, once in decimal and once in
    // hexadecimal. The CDATA section holds text that looks like a tag, between elements where only
    // PARAM entries are expected.
    const auto block = HostileStates::binaryState ("<?xml version=\"1.0\"?><!-- by hand --><PARAMETERS uiZoomPct=\"125\">"
                                                   "<!-- quieter --><PARAM id=\"clipLevel\" value=\"-10.0\"/>"
                                                   "<PARAM id=\"note\" value=\"&#233;t&#xE9; &lt;&gt;\"/><![CDATA[<ignored>]]></PARAMETERS>");
    TarveloAudioProcessor processor;

    EXPECT_TRUE (processor.restoreState (block.getData(), static_cast<int> (block.getSize())).wasOk());
    EXPECT_FLOAT_EQ (processor.getTarveloParameters().clipLevel.get(), -10.0f);
}

// A state that names only some parameters, or gives some no number: those
// go back to their defaults as before, and the next save is a whole state,
// every entry with its value, that restores the same.
// Saved by a build whose parameters were the first sixteen, every one moved
// from its default: each comes back, and the settings added after them keep
// their defaults, which are the chain as it was.
TEST (SavedState, AStateFromBeforeTheAddedSettingsLoadsUnchanged)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (juce::File (TARVELO_GOLDEN_DIR).getChildFile ("state-with-sixteen-parameters.state").loadFileAsData (saved));

    TarveloAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (saved.getData(), static_cast<int> (saved.getSize())).wasOk());

    TarveloAudioProcessor expected;
    changeEverything (expected);

    // changeEverything moves these too, but the stored state has no entry for them. The restored
    // processor therefore has them at their defaults, which is 0 for each.
    for (const auto* added : { ParamID::ceilingMode, ParamID::delta, ParamID::channels })
        ProcessorTest::set (expected, added, 0.0f);

    EXPECT_EQ (allValues (processor), allValues (expected));
}

TEST (SavedState, PartialStatesSaveWhole)
{
    TarveloAudioProcessor processor;
    changeEverything (processor);

    // The bad values consist of characters that do occur in numbers, so looking at the characters
    // alone would let them through. Each has to count as no number at all: 1e must not be read as
    // 1, nor --5 as 5 or -5.
    const auto partial = HostileStates::binaryState (R"(<PARAMETERS><PARAM id="clipLevel" value="-12.34"/>)"
                                                     R"(<PARAM id="inputGain" value="e"/><PARAM id="outputGain" value="--5"/>)"
                                                     R"(<PARAM id="saturator" value="1e"/><PARAM id="mode" value="."/></PARAMETERS>)");
    ASSERT_TRUE (processor.restoreState (partial.getData(), static_cast<int> (partial.getSize())).wasOk());

    TarveloAudioProcessor defaults;
    // clipLevel is the one usable entry, so everything else is expected at its default, the
    // settings with bad values included.
    ProcessorTest::set (defaults, "clipLevel", -12.34f);
    const auto expected = allValues (defaults);
    EXPECT_EQ (allValues (processor), expected);

    const auto saved = savedState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()));

    // An entry without a value restores as the default, so for a setting that is at its default
    // the comparison of values below could not notice the gap.
    for (const auto* param : xml->getChildIterator())
    {
        SCOPED_TRACE (param->getStringAttribute ("id").toStdString());
        EXPECT_TRUE (param->hasAttribute ("value"));
    }

    TarveloAudioProcessor again;
    changeEverything (again);
    ASSERT_TRUE (again.restoreState (saved.getData(), static_cast<int> (saved.getSize())).wasOk());
    EXPECT_EQ (allValues (again), expected);
}

TEST (SavedState, CarriesAtMostSoManyUnknownEntries)
{
    juce::String text ("<PARAMETERS>");

    // None of these ids names a parameter. The count has to stay above mostUnknownEntries, or the
    // limit would not be reached.
    for (int i = 0; i < 1000; ++i)
        text << "<PARAM id=\"later" << i << "\" value=\"" << i << "\"/>";

    const auto block = HostileStates::binaryState (text + "</PARAMETERS>");
    TarveloAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (block.getData(), static_cast<int> (block.getSize())).wasOk());

    const auto saved = savedState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    // The limit applies to the unknown entries alone. The parameters come on top of it in full, so
    // a flood of unknown entries cannot push out a real setting.
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()) + SavedStateFilter::mostUnknownEntries);
    EXPECT_NE (xml->getChildByAttribute ("id", "later0"), nullptr);
    // Entries are kept from the front, so the last one is the surest to fall outside the limit.
    EXPECT_EQ (xml->getChildByAttribute ("id", "later999"), nullptr);
}
