/*
 * Saves a processor's state to a block and loads it into another, checking what survives, how the
 * block is laid out and that a bad block leaves the target as it was. Parameters and zoom are
 * checked apart, because the zoom is a property on the state tree and no parameter. The tests
 * start from values away from the defaults wherever a silent reset would otherwise pass for
 * success.
 */
#include <gtest/gtest.h>

#include "engine/TarveloAudioProcessor.h"

namespace
{
void setReal (TarveloAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Normalised values in the host's order, so two processors can be compared element by element.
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
    // A parameter missing here would stay at its default, and a restore that skips it would go
    // unnoticed.
    const std::pair<const char*, float> changes[] {
        { "inputGain", 5.5f }, { "clipLevel", -12.34f }, { "mode", 2.0f }, { "saturator", 71.2f },
        { "ceilingOn", 0.0f }, { "ceilingLevel", -1.5f }, { "outputGain", -7.25f }, { "oversamplingRT", 2.0f },
        { "oversamplingOffline", 3.0f }, { "filterType", 1.0f }, { "filterCutoff", 42.5f }, { "filterSteepness", 2.0f },
        { "silenceBypass", 0.0f }, { "assistant", 1.0f }, { "waveHalf", 1.0f }, { "waveFast", 1.0f },
    };

    for (const auto& [id, value] : changes)
        setReal (processor, id, value);

    processor.apvts.state.setProperty ("uiZoomPct", 150.0, nullptr);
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
    EXPECT_EQ (static_cast<double> (restored.apvts.state.getProperty ("uiZoomPct")), 150.0);
    // Checked against a literal, since the two processors would also agree if the changes had
    // never reached the source.
    EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue ("clipLevel")->load(), -12.34f);
}

TEST (SavedState, IsParameterXmlWithRealValues)
{
    TarveloAudioProcessor processor;
    setReal (processor, "clipLevel", -6.0f);
    const auto block = savedState (processor);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getNumChildElements(), 16);
    EXPECT_EQ (xml->getNumAttributes(), 0); // no editor has written a zoom yet

    auto* clip = xml->getChildByAttribute ("id", "clipLevel");
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->hasTagName ("PARAM"));
    // The real value in dB; normalised over -30 to 0 it would read 0.8.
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

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::MemoryBlock randomBytes (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    juce::MemoryBlock validHeaderRandomBody (good);
    // The first 8 bytes are the framework's marker and text length. Keeping them carries the block
    // past the header check, so the garbage reaches the XML parser.
    random.fillBitsRandomly (static_cast<char*> (validHeaderRandomBody.getData()) + 8, validHeaderRandomBody.getSize() - 8);

    // Points into the blocks above without owning them, so they must outlive the loop.
    struct Case { const char* what; const void* data; int size; };
    const Case cases[] {
        { "empty block", good.getData(), 0 },
        { "null pointer", nullptr, 100 },
        { "wrong root", foreignRoot.getData(), static_cast<int> (foreignRoot.getSize()) },
        { "random bytes", randomBytes.getData(), static_cast<int> (randomBytes.getSize()) },
        { "truncated", good.getData(), static_cast<int> (good.getSize() / 2) },
        { "header only", good.getData(), 8 },
        { "garbled body", validHeaderRandomBody.getData(), static_cast<int> (validHeaderRandomBody.getSize()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarveloAudioProcessor processor;
        // A fresh processor for each case keeps damage from one out of the next. Starting from
        // defaults would hide a load that resets everything.
        changeEverything (processor);
        const auto before = allValues (processor);

        processor.setStateInformation (c.data, c.size);

        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (static_cast<double> (processor.apvts.state.getProperty ("uiZoomPct")), 150.0);
    }
}
