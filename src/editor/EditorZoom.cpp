#include "editor/EditorZoom.h"

#include "editor/ScreenFit.h"
#include "engine/TarveloAudioProcessor.h"

namespace
{
int percentOf (float scale)
{
    return juce::roundToInt (scale * 100.0f);
}
} // namespace

EditorZoom::EditorZoom (juce::Component& editorToZoom, juce::Component& contentToZoom,
                        TarveloAudioProcessor& processorToSaveIn, juce::Point<int> size)
    : editor (editorToZoom), content (contentToZoom), processor (processorToSaveIn), designSize (size)
{
    for (auto scale : scales)
        box.addItem (juce::String (percentOf (scale)) + "%", box.getNumItems() + 1);

    box.onChange = [this] {
        const auto index = box.getSelectedItemIndex();

        if (juce::isPositiveAndBelow (index, static_cast<int> (scales.size())))
            apply (scales[static_cast<size_t> (index)]);
    };
}

EditorZoom::~EditorZoom()
{
    cancelPendingUpdate();
}

// Anything but one of the offered percentages (absent, not a number, in
// between) opens at 100 % and is normalised by apply.
void EditorZoom::restore()
{
    const auto saved = processor.getZoomPercent();
    const auto stored = static_cast<float> (saved.isVoid() ? 100.0 : static_cast<double> (saved));

    int index = defaultIndex;
    for (size_t i = 0; i < scales.size(); ++i)
        if (juce::approximatelyEqual (stored, static_cast<float> (percentOf (scales[i]))))
            index = static_cast<int> (i);

    box.setSelectedItemIndex (index, juce::dontSendNotification);
    apply (scales[static_cast<size_t> (index)]);
}

void EditorZoom::editorMovedWindow()
{
    if (ownsItsWindow())
        triggerAsyncUpdate();
}

void EditorZoom::apply (float scale)
{
    chosenScale = scale;
    showAtScale (scale);
    processor.setZoomPercent (static_cast<double> (percentOf (scale)));

    if (ownsItsWindow())
        triggerAsyncUpdate();
}

void EditorZoom::showAtScale (float scale)
{
    shownScale = scale;
    content.setTransform (juce::AffineTransform::scale (scale));
    editor.setSize (juce::roundToInt (static_cast<float> (designSize.x) * scale),
                    juce::roundToInt (static_cast<float> (designSize.y) * scale));
}

// In the standalone app the window around the editor is the editor's to keep
// on the screen; in a plug-in host it is the host's.
bool EditorZoom::ownsItsWindow() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// The window grows from its top left corner when the zoom grows, so it may
// reach past the screen's edges: it moves back inside.
void EditorZoom::handleAsyncUpdate()
{
    auto* window = editor.getTopLevelComponent();

    if (window == &editor)
        return;

    const auto area = ScreenFit::usableArea (*window);
    const juce::Point<int> frame { window->getWidth() - editor.getWidth(), window->getHeight() - editor.getHeight() };
    const auto scale = ScreenFit::largestScale (chosenScale, designSize, frame, area);

    if (! juce::approximatelyEqual (scale, shownScale))
        showAtScale (scale);

    window->setBounds (ScreenFit::movedInside (window->getBounds(), area));
}
