/*
 * Sets up the stereo buses of a processor that leaves its buffer untouched, and creates it and its
 * editor for the framework.
 */
#include "FloorProcessor.h"

#include "FloorEditor.h"

FloorProcessor::FloorProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

juce::AudioProcessorEditor* FloorProcessor::createEditor()
{
    return new FloorEditor (*this);
}

// The framework calls this by name and owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FloorProcessor();
}
