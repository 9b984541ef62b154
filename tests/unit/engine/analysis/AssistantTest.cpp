/*
 * Drives a whole processor with short blocks of known peak and checks the output gain the
 * assistant recommends from them. makeLearning prepares a processor and switches the assistant on,
 * play sends one block through it, and the tests read the result from getAssistant() or, after
 * applyRecommendedGain(), from the parameters. The measured peak lives on in the processor between
 * blocks, so the order of play calls and of switching the assistant matters.
 */
#include <gtest/gtest.h>

#include "engine/analysis/OutputGainAssistant.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"

namespace
{
using namespace ProcessorTest;

// Base rate, nothing clipped below 0 dBFS, no ceiling unless a test sets one:
// the output peak is the input peak times the output gain.
std::unique_ptr<TarveloAudioProcessor> makeLearning (std::initializer_list<Setting> extra = {})
{
    auto processor = makePrepared (48000.0, 256, { { ParamID::oversamplingRT, 0.0f }, { ParamID::mode, 2.0f }, { ParamID::clipLevel, 0.0f }, { ParamID::ceilingOn, 0.0f } });

    // Extras go in before the second prepareToPlay and before the assistant is switched on, so the
    // processor is prepared with them and no learning happens under other settings.
    for (const auto& setting : extra)
        set (*processor, setting.id, setting.value);

    processor->prepareToPlay (48000.0, 256);
    set (*processor, ParamID::assistant, 1.0f);
    return processor;
}

// The full peak is one negative sample on the right channel, and the left holds only half of it,
// positive. A measurement that missed a channel or took the signed maximum would read half the
// peak and recommend about 6 dB too much.
void play (TarveloAudioProcessor& processor, float peak)
{
    auto block = constantBlock (2, 256, 0.0f);
    block.setSample (1, 100, -peak);
    block.setSample (0, 10, peak * 0.5f);
    process (processor, block);
}

// JUCE returns null for an unknown ID, so id must name an existing parameter. The value is in the
// parameter's own units, such as dB, not normalised to 0..1.
float parameter (const TarveloAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}
} // namespace

TEST (OutputGainAssistant, RecommendationBringsThePeakToTheTarget)
{
    // The recommendation is the target minus the peak in dB, the target being the ceiling when on
    // and 0 dBFS otherwise. A peak of -4 dB gives -1 + 4 = 3 with the ceiling on and 4 with it
    // off, although ceilingDb is still -1. The last two rows would be +40 and -25 dB, and stop at
    // the limits of +24 and -24.
    struct Case
    {
        float peak;
        bool ceilingOn;
        float ceilingDb, recommendationDb;
    };
    const Case cases[] {
        { 0.5f, false, 0.0f, 6.0206f },
        { juce::Decibels::decibelsToGain (-4.0f), true, -1.0f, 3.0f },
        { juce::Decibels::decibelsToGain (-4.0f), false, -1.0f, 4.0f },
        { juce::Decibels::decibelsToGain (-40.0f), false, 0.0f, 24.0f },
        { juce::Decibels::decibelsToGain (25.0f), false, 0.0f, -24.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (OutputGainAssistant::recommendationFor (c.peak, c.ceilingOn, c.ceilingDb), c.recommendationDb, 1.0e-4f)
            << c.peak;
}

TEST (OutputGainAssistant, LearnsThePeakAndApplies)
{
    auto processor = makeLearning();
    EXPECT_FALSE (processor->getAssistant().hasRecommendation());

    // The loudest block comes in the middle, so the maximum has to be held. The first block alone
    // would give 12.04 dB and the last 10.46 dB.
    play (*processor, 0.25f);
    play (*processor, 0.5f);
    play (*processor, 0.3f);
    ASSERT_TRUE (processor->getAssistant().hasRecommendation());
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), 6.0206f, 1.0e-4f);

    // What a host records: each change inside a gesture of its own.
    struct Recorder : juce::AudioProcessorListener
    {
        juce::StringArray events;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("change " + juce::String (index)); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;
    processor->addListener (&recorder);
    processor->applyRecommendedGain();
    // Removed before the test ends: recorder is declared after processor and so destroyed first,
    // which would leave a dangling pointer in the listener list.
    processor->removeListener (&recorder);

    const auto outputGain = juce::String (processor->getTarveloParameters().outputGain.getParameterIndex());
    const auto assistant = juce::String (processor->getTarveloParameters().assistant.getParameterIndex());
    const juce::String expected[] { "begin " + outputGain, "change " + outputGain, "end " + outputGain,
                                    "begin " + assistant, "change " + assistant, "end " + assistant };
    EXPECT_EQ (recorder.events, juce::StringArray (expected, 6));
    // The parameter holds 6.02 while the recommendation keeps its unrounded 6.0206, so the two are
    // compared with different values.
    EXPECT_FLOAT_EQ (parameter (*processor, ParamID::outputGain), 6.02f);
    EXPECT_EQ (parameter (*processor, ParamID::assistant), 0.0f);
    EXPECT_TRUE (processor->getAssistant().hasRecommendation());
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), 6.0206f, 1.0e-4f);
}

TEST (OutputGainAssistant, TargetsTheCeilingWhenItIsOn)
{
    auto processor = makeLearning ({ { ParamID::ceilingOn, 1.0f }, { ParamID::ceilingLevel, -1.0f } });
    play (*processor, juce::Decibels::decibelsToGain (-4.0f));
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), 3.0f, 1.0e-3f);
}

TEST (OutputGainAssistant, MeasuresAfterTheOutputGain)
{
    // Learning at +3 dB: the peak includes the +3 dB, and Apply replaces it.
    auto processor = makeLearning ({ { ParamID::outputGain, 3.0f } });
    play (*processor, 0.5f);
    // The sample leaves at 0.5 * 1.4125 = 0.7063, or -3.0206 dBFS, so 3.0206 dB is expected. A
    // peak taken ahead of the output gain would give 6.0206.
    const auto expected = -juce::Decibels::gainToDecibels (0.5f * juce::Decibels::decibelsToGain (3.0f));
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), expected, 1.0e-4f);

    processor->applyRecommendedGain();
    EXPECT_NEAR (parameter (*processor, ParamID::outputGain), expected, 0.006f);
}

TEST (OutputGainAssistant, SwitchingLearnOnStartsANewMeasurement)
{
    auto processor = makeLearning();
    play (*processor, 0.5f);
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), 6.0206f, 1.0e-4f);

    // Off: the last recommendation stays published.
    set (*processor, ParamID::assistant, 0.0f);
    // Had this block been measured, the recommendation would drop to 0.92 dB.
    play (*processor, 0.9f);
    EXPECT_TRUE (processor->getAssistant().hasRecommendation());
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), 6.0206f, 1.0e-4f);

    // On again: the old peak is forgotten even for quieter material.
    set (*processor, ParamID::assistant, 1.0f);
    play (*processor, 0.25f);
    EXPECT_NEAR (processor->getAssistant().recommendedGainDb(), 12.0412f, 1.0e-4f);
}

TEST (OutputGainAssistant, SilenceGivesNoRecommendation)
{
    // Processed silence leaves the flag false; bypassed silence does not
    // even count as a processed block.
    auto processor = makeLearning ({ { ParamID::silenceBypass, 0.0f } });
    // hasRecommendation() is false in both halves of this test, so only the probe can tell a
    // silent block that was processed from one that was bypassed.
    TarveloProcessorProbe probe { *processor };
    play (*processor, 0.0f);
    EXPECT_FALSE (processor->getAssistant().hasRecommendation());
    EXPECT_TRUE (probe.assistantWasOn());

    auto bypassing = makeLearning();
    TarveloProcessorProbe bypassProbe { *bypassing };
    play (*bypassing, 0.0f);
    EXPECT_FALSE (bypassing->getAssistant().hasRecommendation());
    EXPECT_FALSE (bypassProbe.assistantWasOn());
}

TEST (OutputGainAssistant, ApplyWithoutARecommendationChangesNothing)
{
    auto processor = makeLearning ({ { ParamID::outputGain, -2.0f } });
    processor->applyRecommendedGain();
    EXPECT_FLOAT_EQ (parameter (*processor, ParamID::outputGain), -2.0f);
    // The assistant also stays on, so an early Apply does not end the learning.
    EXPECT_EQ (parameter (*processor, ParamID::assistant), 1.0f);
}
