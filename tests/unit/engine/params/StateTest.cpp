#include <gtest/gtest.h>

#include "engine/params/SavedStateFilter.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/ProcessorTestHelpers.h"

#include <cmath>
#include <cstring>

namespace
{
std::vector<float> allValues (TarveloAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

juce::MemoryBlock savedState (TarveloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A processor moved away from every default, with a zoom stored on its tree.
void changeEverything (TarveloAudioProcessor& processor)
{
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

    processor.getValueTreeState().state.setProperty ("uiZoomPct", 150.0, nullptr);
}

// XML text in the binary wrapper a host stores, as if some other program had
// written it.
juce::MemoryBlock binaryState (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto text = xmlText.toRawUTF8();
    const auto length = static_cast<juce::uint32> (std::strlen (text));
    block.append ("VC2!", 4);
    block.append (&length, sizeof (length));
    block.append (text, length + 1);
    return block;
}
} // namespace

TEST (SavedState, RestoresEveryParameterAndTheZoomIntoAnotherProcessor)
{
    TarveloAudioProcessor source;
    changeEverything (source);
    const auto block = savedState (source);

    TarveloAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (allValues (restored), allValues (source));
    EXPECT_EQ (static_cast<double> (restored.getValueTreeState().state.getProperty ("uiZoomPct")), 150.0);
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
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()));
    EXPECT_EQ (xml->getNumAttributes(), 0); // no editor has written a zoom yet

    auto* clip = xml->getChildByAttribute ("id", "clipLevel");
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->hasTagName ("PARAM"));
    EXPECT_DOUBLE_EQ (clip->getDoubleAttribute ("value"), -6.0);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "mode")->getDoubleAttribute ("value"), 1.0);
}

TEST (SavedState, BadBlocksChangeNothing)
{
    TarveloAudioProcessor reference;
    changeEverything (reference);
    const auto good = savedState (reference);

    juce::MemoryBlock foreignRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), foreignRoot);

    juce::MemoryBlock randomBytes (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // As much as a host might hand back from a corrupted project.
    juce::MemoryBlock threeMebibytes (3 * 1024 * 1024);
    random.fillBitsRandomly (threeMebibytes.getData(), threeMebibytes.getSize());

    juce::MemoryBlock validHeaderRandomBody (good);
    random.fillBitsRandomly (static_cast<char*> (validHeaderRandomBody.getData()) + 8, validHeaderRandomBody.getSize() - 8);

    // The root's name is compared case and all.
    const auto lowerCaseRoot = binaryState ("<parameters uiZoomPct=\"75\"><PARAM id=\"clipLevel\" value=\"-1.0\"/></parameters>");

    const auto deeplyNested = binaryState ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 200000)
                                           + juce::String::repeatedString ("</a>", 200000) + "</PARAMETERS>");

    // The XML parser never returns from a processing instruction followed by
    // text inside an element.
    const auto innerInstruction = binaryState ("<?xml version=\"1.0\"?><PARAMETERS>"
                                               "<PARAM id=\"clipLevel\" value=\"-1.0\"/><?x?>text</PARAMETERS>");

    // The parser reads past the end of text that ends in a broken UTF-8
    // sequence: a byte no sequence starts with, or lead bytes without their
    // continuation bytes.
    auto brokenText = binaryState ("<PARAMETERS><PARAM id=\"clipLevel\" value=\"-1.0\"/></PARAMETERS>");
    static_cast<char*> (brokenText.getData())[brokenText.getSize() - 2] = '\xff';
    auto missingContinuation = binaryState ("<PARAMETERS><PARAM id=\"clipLevel\" value=\"-1.0\"/></PARAMETERS"
                                            + juce::String::repeatedString ("#", 30) + ">");
    std::memset (static_cast<char*> (missingContinuation.getData()) + missingContinuation.getSize() - 32, 0xc5, 30);

    // A document type declaration can define an entity through itself; the
    // parser expands it until the stack runs out.
    const auto selfReferentialEntity = binaryState ("<!DOCTYPE PARAMETERS [<!ENTITY a \"x&a;\">]><PARAMETERS v=\"&a;\"/>");

    // "/>" inside attribute values is no end of an element.
    const auto slashesInValues = binaryState ("<PARAMETERS>" + juce::String::repeatedString ("<a v=\"/>\">", 40000)
                                              + juce::String::repeatedString ("</a>", 40000) + "</PARAMETERS>");

    const auto instructionBeforeRoot = binaryState ("<?xml version=\"1.0\"?><?foo bar?>"
                                                    "<PARAMETERS><PARAM id=\"clipLevel\" value=\"-10.0\"/></PARAMETERS>");

    // One Latin-1 byte (e acute) where UTF-8 belongs.
    auto latin1Value = binaryState ("<PARAMETERS><PARAM id=\"clipLevel\" value=\"-10.0\" note=\"caf#\"/></PARAMETERS>");
    *static_cast<char*> (std::memchr (latin1Value.getData(), '#', latin1Value.getSize())) = '\xe9';

    auto rawControlCharacter = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"a#b\"/></PARAMETERS>");
    *static_cast<char*> (std::memchr (rawControlCharacter.getData(), '#', rawControlCharacter.getSize())) = '\x01';

    const auto undefinedEntity = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"&foo;\"/></PARAMETERS>");
    const auto controlReference = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"&#1;\"/></PARAMETERS>");
    const auto surrogateReference = binaryState ("<PARAMETERS><PARAM id=\"x\" value=\"&#55296;\"/></PARAMETERS>");
    const auto twoRoots = binaryState ("<PARAMETERS/><PARAMETERS/>");
    const auto overLimit = binaryState ("<PARAMETERS><!--" + juce::String::repeatedString ("x", 1 << 20)
                                        + "--><PARAM id=\"clipLevel\" value=\"-10.0\"/></PARAMETERS>");

    struct Case
    {
        const char* what;
        const void* data;
        int size;
    };
    const Case cases[] {
        { "entity defined through itself", selfReferentialEntity.getData(), static_cast<int> (selfReferentialEntity.getSize()) },
        { "\"/>\" in attribute values", slashesInValues.getData(), static_cast<int> (slashesInValues.getSize()) },
        { "processing instruction before the root", instructionBeforeRoot.getData(),
          static_cast<int> (instructionBeforeRoot.getSize()) },
        { "Latin-1 byte in a value", latin1Value.getData(), static_cast<int> (latin1Value.getSize()) },
        { "raw control character", rawControlCharacter.getData(), static_cast<int> (rawControlCharacter.getSize()) },
        { "undefined entity", undefinedEntity.getData(), static_cast<int> (undefinedEntity.getSize()) },
        { "reference to a control character", controlReference.getData(), static_cast<int> (controlReference.getSize()) },
        { "reference to a surrogate", surrogateReference.getData(), static_cast<int> (surrogateReference.getSize()) },
        { "two roots", twoRoots.getData(), static_cast<int> (twoRoots.getSize()) },
        { "over the size limit", overLimit.getData(), static_cast<int> (overLimit.getSize()) },
        { "empty block", good.getData(), 0 },
        { "null pointer", nullptr, 100 },
        { "wrong root", foreignRoot.getData(), static_cast<int> (foreignRoot.getSize()) },
        { "root in lower case", lowerCaseRoot.getData(), static_cast<int> (lowerCaseRoot.getSize()) },
        { "random bytes", randomBytes.getData(), static_cast<int> (randomBytes.getSize()) },
        { "3 MiB of random bytes", threeMebibytes.getData(), static_cast<int> (threeMebibytes.getSize()) },
        { "deeply nested", deeplyNested.getData(), static_cast<int> (deeplyNested.getSize()) },
        { "processing instruction inside", innerInstruction.getData(), static_cast<int> (innerInstruction.getSize()) },
        { "broken UTF-8 at the end", brokenText.getData(), static_cast<int> (brokenText.getSize()) },
        { "UTF-8 lead bytes without continuation", missingContinuation.getData(),
          static_cast<int> (missingContinuation.getSize()) },
        { "truncated", good.getData(), static_cast<int> (good.getSize() / 2) },
        { "header only", good.getData(), 8 },
        { "garbled body", validHeaderRandomBody.getData(), static_cast<int> (validHeaderRandomBody.getSize()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarveloAudioProcessor processor;
        changeEverything (processor);
        const auto before = allValues (processor);

        processor.setStateInformation (c.data, c.size);
        EXPECT_EQ (allValues (processor), before);

        const auto restored = processor.restoreState (c.data, c.size);
        EXPECT_TRUE (restored.failed());
        EXPECT_TRUE (restored.getErrorMessage().isNotEmpty());
        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (static_cast<double> (processor.getValueTreeState().state.getProperty ("uiZoomPct")), 150.0);
    }
}

TEST (SavedState, RestoringAndSavingAgainGivesTheSameBytes)
{
    TarveloAudioProcessor fresh;
    TarveloAudioProcessor changed;
    changeEverything (changed);

    for (auto* source : { &fresh, &changed })
    {
        const auto block = savedState (*source);
        TarveloAudioProcessor restored;
        restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_EQ (savedState (restored), block);
    }
}

// A state with the right root but written by something else: every parameter
// still holds a real number in its range afterwards, and the chain's output
// stays finite. A value that is not a finite number counts as a missing entry,
// which the framework's restore sets to the parameter's default.
TEST (SavedState, ForeignParameterXmlGivesOnlyRealValuesInRange)
{
    struct Case
    {
        const char* what;
        const char* params;
        std::vector<std::pair<const char*, float>> expected;
    };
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
        const auto block = binaryState (juce::String (R"(<?xml version="1.0"?><PARAMETERS uiZoomPct="125">)") + c.params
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

        EXPECT_EQ (static_cast<double> (processor.getValueTreeState().state.getProperty ("uiZoomPct")), 125.0);

        // What is saved next is well formed again: one PARAM per parameter
        // (and the unknown ones carried along).
        const auto saved = savedState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        int known = 0;

        for (const auto* param : xml->getChildIterator())
            known += processor.getValueTreeState().getParameter (param->getStringAttribute ("id")) != nullptr ? 1 : 0;

        EXPECT_EQ (known, static_cast<int> (ParameterTable::all.size()));

        ProcessorTest::set (processor, "silenceBypass", 0.0f);
        processor.setRateAndBufferSizeDetails (48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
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
    const auto block = binaryState (R"(<?xml version="1.0"?><PARAMETERS uiZoomPct="125">)"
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
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()) + 2);

    for (const auto& [id, value] : { std::pair { "lookAhead", "2.5" }, std::pair { "stereoLink", "some & text" } })
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_EQ (param->getStringAttribute ("value"), value);
        EXPECT_EQ (param->getNumAttributes(), 2);
    }

    // And through one more round, byte for byte.
    TarveloAudioProcessor again;
    again.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (savedState (again), saved);
}

// What a hand-edited state may hold and the parser handles: comments, CDATA,
// references to characters XML allows.
TEST (SavedState, CommentsCdataAndCharacterReferencesAreRead)
{
    const auto block = binaryState ("<?xml version=\"1.0\"?><!-- by hand --><PARAMETERS uiZoomPct=\"125\">"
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

    for (const auto* added : { ParamID::ceilingMode, ParamID::delta, ParamID::channels })
        ProcessorTest::set (expected, added, 0.0f);

    EXPECT_EQ (allValues (processor), allValues (expected));
}

TEST (SavedState, PartialStatesSaveWhole)
{
    TarveloAudioProcessor processor;
    changeEverything (processor);

    const auto partial = binaryState (R"(<PARAMETERS><PARAM id="clipLevel" value="-12.34"/>)"
                                      R"(<PARAM id="inputGain" value="e"/><PARAM id="outputGain" value="--5"/>)"
                                      R"(<PARAM id="saturator" value="1e"/><PARAM id="mode" value="."/></PARAMETERS>)");
    ASSERT_TRUE (processor.restoreState (partial.getData(), static_cast<int> (partial.getSize())).wasOk());

    TarveloAudioProcessor defaults;
    ProcessorTest::set (defaults, "clipLevel", -12.34f);
    const auto expected = allValues (defaults);
    EXPECT_EQ (allValues (processor), expected);

    const auto saved = savedState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()));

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

    for (int i = 0; i < 1000; ++i)
        text << "<PARAM id=\"later" << i << "\" value=\"" << i << "\"/>";

    const auto block = binaryState (text + "</PARAMETERS>");
    TarveloAudioProcessor processor;
    ASSERT_TRUE (processor.restoreState (block.getData(), static_cast<int> (block.getSize())).wasOk());

    const auto saved = savedState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (ParameterTable::all.size()) + SavedStateFilter::mostUnknownEntries);
    EXPECT_NE (xml->getChildByAttribute ("id", "later0"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "later999"), nullptr);
}
