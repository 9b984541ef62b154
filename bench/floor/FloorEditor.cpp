/*
 * Sizes an empty window by a zoom percentage and fills it with one colour.
 */
#include "FloorEditor.h"

FloorEditor::FloorEditor (juce::AudioProcessor& owner) : AudioProcessorEditor (owner)
{
    constexpr int editorWidth = 960, editorHeight = 760;
    // Text without a leading number reads as 0 and is raised to 25; 150 gives 1440 by 1140.
    const auto zoom = juce::jlimit (25, 400, juce::SystemStats::getEnvironmentVariable ("TARVELO_FLOOR_ZOOM", "100").getIntValue());
    setSize (editorWidth * zoom / 100, editorHeight * zoom / 100);
}

void FloorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181d));
}
