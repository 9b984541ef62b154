#include "editor/TarveloAudioProcessorEditor.h"

#include "editor/ScreenFit.h"
#include "engine/TarveloAudioProcessor.h"
#include "shared/Palette.h"
#include "shared/ParameterIds.h"

namespace
{
constexpr int linearPhaseIndex = 0;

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
    zoomBox.onChange = [this]
    {
        const auto index = zoomBox.getSelectedItemIndex();
        if (juce::isPositiveAndBelow (index, static_cast<int> (zoomScales.size())))
            applyZoom (zoomScales[static_cast<size_t> (index)]);
    };

    content.addAndMakeVisible (inputMeter);
    content.addAndMakeVisible (outputMeter);
    content.addAndMakeVisible (transferCurve);
    content.addAndMakeVisible (waveHistory);
    content.addAndMakeVisible (gainDiffMeter);

    setupVerticalSlider (inputGainControl, ParamID::inputGain, "Gain", "dB");
    setupVerticalSlider (clipLevelControl, ParamID::clipLevel, "Clip", "dB");
    setupVerticalSlider (outputGainControl, ParamID::outputGain, "Gain", "dB");
    setupVerticalSlider (ceilingLevelControl, ParamID::ceilingLevel, "Level", "dB");
    setupHorizontalSlider (saturatorControl, ParamID::saturator, "Soft-Clip Saturator", "%");
    setupHorizontalSlider (filterCutoffControl, ParamID::filterCutoff, "Filter Cut-Off", "%");

    setupComboBox (modeBox, modeAttachment, ParamID::mode);
    setupCaption (modeLabel, "Mode");

    setupComboBox (oversamplingRTBox, oversamplingRTAttachment, ParamID::oversamplingRT);
    setupComboBox (oversamplingOfflineBox, oversamplingOfflineAttachment, ParamID::oversamplingOffline);
    setupCaption (oversamplingRTLabel, "Oversampling");
    setupCaption (oversamplingOfflineLabel, "Render");

    setupComboBox (filterTypeBox, filterTypeAttachment, ParamID::filterType);
    // Set after the attachment, so it also follows the parameter when a host
    // or a restored state changes the filter type.
    filterTypeBox.onChange = [this] { updateSteepnessCaption(); };
    setupCaption (filterTypeLabel, "Filter Type");

    setupComboBox (filterSteepnessBox, filterSteepnessAttachment, ParamID::filterSteepness);
    setupCaption (filterSteepnessLabel, {});
    updateSteepnessCaption();

    for (auto* button : { &ceilingButton, &silenceBypassButton, &learnButton })
    {
        button->setClickingTogglesState (true);
        content.addAndMakeVisible (*button);
    }
    ceilingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.getValueTreeState(), ParamID::ceilingOn, ceilingButton);
    silenceBypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.getValueTreeState(), ParamID::silenceBypass, silenceBypassButton);
    learnAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.getValueTreeState(), ParamID::assistant, learnButton);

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
    audioProcessor.getValueTreeState().state.setProperty (StateProperty::uiZoomPct,
                                            static_cast<double> (juce::roundToInt (scale * 100.0f)), nullptr);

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
    const auto stored = static_cast<float> (
        static_cast<double> (audioProcessor.getValueTreeState().state.getProperty (StateProperty::uiZoomPct, 100.0)));

    int index = defaultZoomIndex;
    for (size_t i = 0; i < zoomScales.size(); ++i)
        if (juce::approximatelyEqual (stored, static_cast<float> (juce::roundToInt (zoomScales[i] * 100.0f))))
            index = static_cast<int> (i);

    zoomBox.setSelectedItemIndex (index, juce::dontSendNotification);
    applyZoom (zoomScales[static_cast<size_t> (index)]);
}

void TarveloAudioProcessorEditor::layoutContent()
{
    auto area = juce::Rectangle<int> (0, 0, designWidth, designHeight).reduced (10);

    auto header = area.removeFromTop (36);
    titleLabel.setBounds (header.removeFromLeft (160));
    subtitleLabel.setBounds (header.removeFromLeft (160));
    zoomBox.setBounds (header.removeFromRight (80).withSizeKeepingCentre (80, 22));
    area.removeFromTop (6);

    auto band = area.removeFromBottom (190);
    auto assistantRow = band.removeFromBottom (40).withSizeKeepingCentre (520, 26);
    learnButton.setBounds (assistantRow.removeFromLeft (70));
    assistantRow.removeFromLeft (10);
    applyButton.setBounds (assistantRow.removeFromRight (170));
    assistantRow.removeFromRight (10);
    assistantLabel.setBounds (assistantRow);
    band.removeFromBottom (6);
    waveHistory.setBounds (band);
    area.removeFromBottom (10);

    auto main = area;

    const auto placeFader = [] (LabelledSlider& control, juce::Rectangle<int> column)
    {
        control.nameLabel.setBounds (column.removeFromTop (16));
        control.valueLabel.setBounds (column.removeFromBottom (16));
        control.slider.setBounds (column);
    };

    inputMeter.setBounds (main.removeFromLeft (150));
    auto leftFaders = main.removeFromLeft (110);
    placeFader (inputGainControl, leftFaders.removeFromLeft (55).reduced (4));
    placeFader (clipLevelControl, leftFaders.reduced (4));

    outputMeter.setBounds (main.removeFromRight (150));
    auto rightFaders = main.removeFromRight (110);
    placeFader (outputGainControl, rightFaders.removeFromLeft (55).reduced (4));
    auto ceilingColumn = rightFaders.reduced (4);
    ceilingButton.setBounds (ceilingColumn.removeFromTop (22));
    ceilingColumn.removeFromTop (4);
    placeFader (ceilingLevelControl, ceilingColumn);

    auto centre = main.reduced (6, 0);

    const auto placeRow = [&centre] (juce::Label& caption, int captionWidth, juce::Component& box)
    {
        auto row = centre.removeFromTop (24);
        caption.setBounds (row.removeFromLeft (captionWidth));
        box.setBounds (row);
    };

    const auto placeHorizontal = [&centre] (LabelledSlider& control, int height)
    {
        auto block = centre.removeFromTop (height);
        control.nameLabel.setBounds (block.removeFromTop (14));
        control.valueLabel.setBounds (block.removeFromRight (40));
        control.slider.setBounds (block);
    };

    transferCurve.setBounds (centre.removeFromTop (190));
    centre.removeFromTop (8);
    gainDiffMeter.setBounds (centre.removeFromTop (28));
    centre.removeFromTop (6);
    placeRow (modeLabel, 40, modeBox);
    centre.removeFromTop (6);
    placeHorizontal (saturatorControl, 36);
    centre.removeFromTop (6);
    placeRow (filterTypeLabel, 70, filterTypeBox);
    centre.removeFromTop (6);
    placeHorizontal (filterCutoffControl, 32);
    centre.removeFromTop (6);
    placeRow (filterSteepnessLabel, 70, filterSteepnessBox);
    centre.removeFromTop (6);

    auto oversamplingRow = centre.removeFromTop (24);
    auto realtimePart = oversamplingRow.removeFromLeft (oversamplingRow.getWidth() * 3 / 5);
    oversamplingRTLabel.setBounds (realtimePart.removeFromLeft (76));
    oversamplingRTBox.setBounds (realtimePart);
    oversamplingRow.removeFromLeft (6);
    oversamplingOfflineLabel.setBounds (oversamplingRow.removeFromLeft (46));
    oversamplingOfflineBox.setBounds (oversamplingRow);
    centre.removeFromTop (6);

    silenceBypassButton.setBounds (centre.removeFromTop (22));
}

void TarveloAudioProcessorEditor::setupVerticalSlider (LabelledSlider& control, const char* parameterId,
                                                       const juce::String& name, const juce::String& unit)
{
    setupSlider (control, juce::Slider::LinearVertical, parameterId, name, juce::Justification::centred,
                 juce::Justification::centred, [unit] (double value) { return juce::String (value, 2) + " " + unit; });
}

void TarveloAudioProcessorEditor::setupHorizontalSlider (LabelledSlider& control, const char* parameterId,
                                                         const juce::String& name, const juce::String& unit)
{
    // Shortest form: 25% rather than 25.00%, 33.3% rather than 33.30%.
    setupSlider (control, juce::Slider::LinearHorizontal, parameterId, name, juce::Justification::centredLeft,
                 juce::Justification::centredRight, [unit] (double value) { return juce::String (value, 0) + unit; });
}

void TarveloAudioProcessorEditor::setupSlider (LabelledSlider& control, juce::Slider::SliderStyle style,
                                               const char* parameterId, const juce::String& name,
                                               juce::Justification nameJustification,
                                               juce::Justification valueJustification,
                                               std::function<juce::String (double)> formatValue)
{
    control.slider.setSliderStyle (style);
    control.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    content.addAndMakeVisible (control.slider);

    control.nameLabel.setText (name, juce::dontSendNotification);
    control.nameLabel.setFont (plainFont (12.0f));
    control.nameLabel.setJustificationType (nameJustification);
    control.nameLabel.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (control.nameLabel);

    control.valueLabel.setFont (plainFont (11.0f));
    control.valueLabel.setJustificationType (valueJustification);
    control.valueLabel.setColour (juce::Label::textColourId, colour (Palette::textBright));
    content.addAndMakeVisible (control.valueLabel);

    // Runs on every change, whether from the user or from the parameter.
    control.slider.onValueChange = [&control, format = std::move (formatValue)]
    { control.valueLabel.setText (format (control.slider.getValue()), juce::dontSendNotification); };

    control.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.getValueTreeState(), parameterId, control.slider);
    control.slider.onValueChange();
}

// The items are the parameter's own choices in index order, with IDs from 1,
// so an item's index is the choice's index.
void TarveloAudioProcessorEditor::setupComboBox (
    juce::ComboBox& box, std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment,
    const char* parameterId)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.getValueTreeState().getParameter (parameterId)))
        box.addItemList (choice->choices, 1);

    content.addAndMakeVisible (box);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.getValueTreeState(),
                                                                                          parameterId, box);
}

void TarveloAudioProcessorEditor::setupCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (caption);
}

// The steepness grades are kernel sizes for the linear-phase filters and
// filter orders for the minimum-phase ones.
void TarveloAudioProcessorEditor::updateSteepnessCaption()
{
    filterSteepnessLabel.setText (filterTypeBox.getSelectedItemIndex() == linearPhaseIndex
                                      ? "Kernel Size"
                                      : "Filter Order",
                                  juce::dontSendNotification);
}
