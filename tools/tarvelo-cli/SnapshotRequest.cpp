/*
 * Lists the editor's zoom scales as whole percentages, in the same order: 0.75 becomes "75".
 */
#include "tarvelo-cli/SnapshotRequest.h"

#include "editor/TarveloAudioProcessorEditor.h"

juce::StringArray SnapshotRequest::zoomPercentages()
{
    juce::StringArray percentages;

    for (auto scale : EditorZoom::scales)
        percentages.add (juce::String (juce::roundToInt (scale * 100.0f)));

    return percentages;
}
