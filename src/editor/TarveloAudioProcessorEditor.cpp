#include "editor/TarveloAudioProcessorEditor.h"

#include "editor/ScreenFit.h"
#include "engine/TarveloAudioProcessor.h"
#include "shared/Palette.h"
#include "shared/ParameterIds.h"

namespace
{

// Widths in the layout's side columns: a level meter, and the two faders
// beside it.
constexpr int meterWidth = 150;
constexpr int faderPairWidth = 110;
constexpr int faderWidth = 55;

juce::Colour colour (std::uint32_t argb)
{
    return juce::Colour (argb);
}

juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}

juce::String percentText (float scale)
{
    return juce::String (juce::roundToInt (scale * 100.0f)) + "%";
}
} // namespace

TarveloAudioProcessorEditor::TarveloAudioProcessorEditor (TarveloAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      inputMeter (&p.getAnalysisFeed().levels()[0], "Input"),
      outputMeter (&p.getAnalysisFeed().levels()[2], "Output"),
      transferCurve (p.getTarveloParameters(), &p.getAnalysisFeed().levels()[0], &p.getAnalysisFeed().levels()[2]),
      waveHistory (p.getValueTreeState(), p.getAnalysisFeed().history(), "Output + Reduction"),
      gainDiffMeter (&p.getAnalysisFeed().peakReductionDb(), &p.getAnalysisFeed().rmsReductionDb())
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    titleLabel.setText ("TARVELO", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (juce::FontOptions (22.0f, juce::Font::bold)));
    titleLabel.setColour (juce::Label::textColourId, colour (Palette::textBright));
    content.addAndMakeVisible (titleLabel);

    subtitleLabel.setText ("Clipper / Saturator", juce::dontSendNotification);
    subtitleLabel.setFont (plainFont (12.0f));
    subtitleLabel.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (subtitleLabel);

    for (auto scale : zoomScales)
        zoomBox.addItem (percentText (scale), zoomBox.getNumItems() + 1);
    content.addAndMakeVisible (zoomBox);
    zoomBox.onChange = [this] {
        const auto index = zoomBox.getSelectedItemIndex();
        if (juce::isPositiveAndBelow (index, static_cast<int> (zoomScales.size())))
            applyZoom (zoomScales[static_cast<size_t> (index)]);
    };

    content.addAndMakeVisible (inputMeter);
    content.addAndMakeVisible (outputMeter);
    content.addAndMakeVisible (transferCurve);
    content.addAndMakeVisible (waveHistory);
    content.addAndMakeVisible (gainDiffMeter);

    auto& state = audioProcessor.getValueTreeState();
    inputGainControl.setUpVertical (content, state, ParamID::inputGain, "Gain", "dB");
    clipLevelControl.setUpVertical (content, state, ParamID::clipLevel, "Clip", "dB");
    outputGainControl.setUpVertical (content, state, ParamID::outputGain, "Gain", "dB");
    ceilingLevelControl.setUpVertical (content, state, ParamID::ceilingLevel, "Level", "dB");
    saturatorControl.setUpHorizontal (content, state, ParamID::saturator, "Soft-Clip Saturator", "%");
    filterCutoffControl.setUpHorizontal (content, state, ParamID::filterCutoff, "Filter Cut-Off", "%");

    mode.setUp (content, state, ParamID::mode, "Mode");
    oversamplingRT.setUp (content, state, ParamID::oversamplingRT, "Oversampling");
    oversamplingOffline.setUp (content, state, ParamID::oversamplingOffline, "Render");
    filterType.setUp (content, state, ParamID::filterType, "Filter Type");
    // Set after the attachment, so it also follows the parameter when a host
    // or a restored state changes the filter type.
    filterType.box.onChange = [this] { updateSteepnessCaption(); };
    filterSteepness.setUp (content, state, ParamID::filterSteepness, {});
    updateSteepnessCaption();

    for (auto* button : { &ceilingButton, &silenceBypassButton, &learnButton })
    {
        button->setClickingTogglesState (true);
        content.addAndMakeVisible (*button);
    }
    ceilingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::ceilingOn, ceilingButton);
    silenceBypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::silenceBypass, silenceBypassButton);
    learnAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::assistant, learnButton);

    assistantLabel.setJustificationType (juce::Justification::centred);
    assistantLabel.setFont (plainFont (11.0f));
    assistantLabel.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (assistantLabel);

    content.addAndMakeVisible (applyButton);
    // The first refresh decides, from the processor's recommendation.
    applyButton.setEnabled (false);
    applyButton.onClick = [this] { audioProcessor.applyRecommendedGain(); };

    setResizable (false, false);

    content.setBounds (0, 0, designWidth, designHeight);
    layoutContent();

    restoreZoom();
    startTimerHz (refreshRateHz);
}

TarveloAudioProcessorEditor::~TarveloAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void TarveloAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (colour (Palette::background));
}

// The layout is fixed at the design size; zooming is the content's transform.
void TarveloAudioProcessorEditor::resized()
{
    content.setBounds (0, 0, designWidth, designHeight);
}

void TarveloAudioProcessorEditor::timerCallback()
{
    // The flag first, then the value: the audio thread stores the value before
    // the flag, so a shown value is never older than its flag.
    const bool hasRecommendation = audioProcessor.getAssistant().hasRecommendation();
    applyButton.setEnabled (hasRecommendation);

    if (hasRecommendation)
    {
        const auto gainDb = audioProcessor.getAssistant().recommendedGainDb();
        assistantLabel.setText ("Recommended Gain (Out): " + juce::String (gainDb, 1) + " dB",
                                juce::dontSendNotification);
    }
    else
    {
        assistantLabel.setText (learnButton.getToggleState() ? "Listening..." : "Play the loudest section, then Apply",
                                juce::dontSendNotification);
    }
}

void TarveloAudioProcessorEditor::applyZoom (float scale)
{
    zoomScale = scale;
    showAtScale (scale);
    audioProcessor.setZoomPercent (static_cast<double> (juce::roundToInt (scale * 100.0f)));

    if (ownsItsWindow())
        triggerAsyncUpdate();
}

void TarveloAudioProcessorEditor::showAtScale (float scale)
{
    shownScale = scale;
    content.setTransform (juce::AffineTransform::scale (scale));
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));
}

// In the standalone app the window around the editor is the editor's to keep
// on the screen; in a plug-in host it is the host's.
bool TarveloAudioProcessorEditor::ownsItsWindow() const
{
    return audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void TarveloAudioProcessorEditor::parentHierarchyChanged()
{
    if (ownsItsWindow())
        triggerAsyncUpdate();
}

// The window grows from its top left corner when the zoom grows, so it may
// reach past the screen's edges: it moves back inside, and where even the
// whole screen is too small for the chosen zoom, the editor is shown at the
// largest zoom that fits. The chosen zoom stays chosen and saved.
void TarveloAudioProcessorEditor::handleAsyncUpdate()
{
    auto* window = getTopLevelComponent();

    if (window == this)
        return;

    const auto area = ScreenFit::usableArea (*window);
    const juce::Point<int> frame { window->getWidth() - getWidth(), window->getHeight() - getHeight() };
    const auto scale = ScreenFit::largestScale (zoomScale, { designWidth, designHeight }, frame, area);

    if (! juce::approximatelyEqual (scale, shownScale))
        showAtScale (scale);

    window->setBounds (ScreenFit::movedInside (window->getBounds(), area));
}

// Anything but one of the offered percentages (absent, not a number, in
// between) opens at 100 % and is normalised by applyZoom.
void TarveloAudioProcessorEditor::restoreZoom()
{
    const auto saved = audioProcessor.getZoomPercent();
    const auto stored = static_cast<float> (saved.isVoid() ? 100.0 : static_cast<double> (saved));

    int index = defaultZoomIndex;
    for (size_t i = 0; i < zoomScales.size(); ++i)
        if (juce::approximatelyEqual (stored, static_cast<float> (juce::roundToInt (zoomScales[i] * 100.0f))))
            index = static_cast<int> (i);

    zoomBox.setSelectedItemIndex (index, juce::dontSendNotification);
    applyZoom (zoomScales[static_cast<size_t> (index)]);
}

// Regions are cut from the design area in this order; each lays out its own
// children.
void TarveloAudioProcessorEditor::layoutContent()
{
    auto area = juce::Rectangle<int> (0, 0, designWidth, designHeight).reduced (10);

    layoutHeader (area.removeFromTop (36));
    area.removeFromTop (6);
    layoutHistoryAndAssistant (area.removeFromBottom (190));
    area.removeFromBottom (10);
    layoutInputColumn (area.removeFromLeft (meterWidth + faderPairWidth));
    layoutOutputColumn (area.removeFromRight (meterWidth + faderPairWidth));
    layoutCentreColumn (area.reduced (6, 0));
}

void TarveloAudioProcessorEditor::layoutHeader (juce::Rectangle<int> header)
{
    titleLabel.setBounds (header.removeFromLeft (160));
    subtitleLabel.setBounds (header.removeFromLeft (160));
    zoomBox.setBounds (header.removeFromRight (80).withSizeKeepingCentre (80, 22));
}

void TarveloAudioProcessorEditor::layoutInputColumn (juce::Rectangle<int> column)
{
    inputMeter.setBounds (column.removeFromLeft (meterWidth));
    inputGainControl.layOutVertically (column.removeFromLeft (faderWidth).reduced (4));
    clipLevelControl.layOutVertically (column.reduced (4));
}

void TarveloAudioProcessorEditor::layoutOutputColumn (juce::Rectangle<int> column)
{
    outputMeter.setBounds (column.removeFromRight (meterWidth));
    outputGainControl.layOutVertically (column.removeFromLeft (faderWidth).reduced (4));

    auto ceilingColumn = column.reduced (4);
    ceilingButton.setBounds (ceilingColumn.removeFromTop (22));
    ceilingColumn.removeFromTop (4);
    ceilingLevelControl.layOutVertically (ceilingColumn);
}

void TarveloAudioProcessorEditor::layoutCentreColumn (juce::Rectangle<int> centre)
{
    transferCurve.setBounds (centre.removeFromTop (190));
    centre.removeFromTop (8);

    const auto nextRow = [&centre] (int height) {
        auto row = centre.removeFromTop (height);
        centre.removeFromTop (6);
        return row;
    };

    gainDiffMeter.setBounds (nextRow (28));
    mode.layOut (nextRow (24), 40);
    saturatorControl.layOutHorizontally (nextRow (36));
    filterType.layOut (nextRow (24), 70);
    filterCutoffControl.layOutHorizontally (nextRow (32));
    filterSteepness.layOut (nextRow (24), 70);

    auto oversamplingRow = nextRow (24);
    oversamplingRT.layOut (oversamplingRow.removeFromLeft (oversamplingRow.getWidth() * 3 / 5), 76);
    oversamplingRow.removeFromLeft (6);
    oversamplingOffline.layOut (oversamplingRow, 46);

    silenceBypassButton.setBounds (nextRow (22));
}

void TarveloAudioProcessorEditor::layoutHistoryAndAssistant (juce::Rectangle<int> band)
{
    auto assistantRow = band.removeFromBottom (40).withSizeKeepingCentre (520, 26);
    learnButton.setBounds (assistantRow.removeFromLeft (70));
    assistantRow.removeFromLeft (10);
    applyButton.setBounds (assistantRow.removeFromRight (170));
    assistantRow.removeFromRight (10);
    assistantLabel.setBounds (assistantRow);

    band.removeFromBottom (6);
    waveHistory.setBounds (band);
}

// The steepness grades are kernel sizes for the linear-phase filters and
// filter orders for the minimum-phase ones.
void TarveloAudioProcessorEditor::updateSteepnessCaption()
{
    filterSteepness.caption.setText (filterType.box.getSelectedItemIndex() == static_cast<int> (FilterType::linearPhase)
                                         ? "Kernel Size"
                                         : "Filter Order",
                                     juce::dontSendNotification);
}
