#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TarveloAudioProcessor;

// The editor's zoom: the box that chooses it, the transform that shows the
// content at it and the editor's size. The chosen zoom is saved with the
// processor's state. In the standalone app the window is the editor's own,
// and is kept on the screen: where even the whole screen is too small for
// the chosen zoom, the editor is shown at the largest that fits, while the
// chosen one stays chosen and saved (ScreenFit).
class EditorZoom : private juce::AsyncUpdater
{
public:
    static constexpr std::array<float, 5> scales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
    static constexpr int defaultIndex = 1;

    EditorZoom (juce::Component& editor, juce::Component& content, TarveloAudioProcessor& processor,
                juce::Point<int> designSize);
    ~EditorZoom() override;

    // Shows the editor at the zoom saved with the state.
    void restore();

    // The editor went into or out of a window.
    void editorMovedWindow();

    juce::ComboBox box;

private:
    void apply (float scale);
    void showAtScale (float scale);
    bool ownsItsWindow() const;
    void handleAsyncUpdate() override;

    juce::Component& editor;
    juce::Component& content;
    TarveloAudioProcessor& processor;
    const juce::Point<int> designSize;
    float chosenScale = 1.0f; // as chosen and saved
    float shownScale = 1.0f;  // less where the screen is too small for it
};
