/*
 * Builds the plug-in's editor: controls bound to the processor's parameters, meters and curves fed
 * by its analysis, and a timer that refreshes the texts. The controls and displays are children of
 * content, which is laid out at the fixed design size; a zoom transforms content and leaves the
 * layout alone. The constructor sets up the children, lays them out, restores the zoom and then
 * starts the timer. Undo and redo reach the processor's edit session from the keyboard here and
 * from the preset bar.
 */
#include "editor/TarveloAudioProcessorEditor.h"

#include "engine/TarveloAudioProcessor.h"
#include "shared/Palette.h"
#include "shared/ParameterIds.h"

namespace
{

// Widths in the layout's side columns: a level meter, and the two faders
// beside it.
constexpr int meterWidth = 150;
// Two faders of faderWidth side by side: 2 * 55 = 110. The columns give the first fader faderWidth
// and the second what is left, so change the two together.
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

} // namespace

// The loudness readouts keep references into the analysis feed and the preset bar one to the edit
// session, so the processor has to outlive the editor.
TarveloAudioProcessorEditor::TarveloAudioProcessorEditor (TarveloAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      presetBar (p.getEditSession()),
      inputLoudness (p.getAnalysisFeed().inputShortTermLufs(), "In"),
      outputLoudness (p.getAnalysisFeed().outputShortTermLufs(), "Out"),
      inputMeter (&p.getAnalysisFeed().levels()[0], "Input"),
      outputMeter (&p.getAnalysisFeed().levels()[2], "Output"),
      transferCurve (p.getTarveloParameters(), &p.getAnalysisFeed().levels()[0], &p.getAnalysisFeed().levels()[2]),
      waveHistory (p.getValueTreeState(), p.getAnalysisFeed().history(), "Output + Reduction"),
      gainDiffMeter (&p.getAnalysisFeed().peakReductionDb(), &p.getAnalysisFeed().rmsReductionDb())
{
    // The processor measures loudness only while a readout shows it.
    audioProcessor.getAnalysisFeed().addLoudnessReader();

    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    // Every child has an ID: a control its parameter's, the rest its role's.
    const std::pair<juce::Component*, const char*> ids[] {
        { &content, "content" },
        { &titleLabel, "title" },
        { &subtitleLabel, "subtitle" },
        { &zoom.box, "zoom" },
        { &inputMeter, "inputMeter" },
        { &outputMeter, "outputMeter" },
        { &transferCurve, "transferCurve" },
        { &waveHistory, "waveHistory" },
        { &gainDiffMeter, "gainDiffMeter" },
        { &ceilingButton, ParamID::ceilingOn },
        { &silenceBypassButton, ParamID::silenceBypass },
        { &deltaButton, ParamID::delta },
        { &presetBar, "presetBar" },
        { &matchedBypassButton, ParamID::matchedBypass },
        { &matchedGainLabel, "matchedGain" },
        { &inputLoudness, "inputLoudness" },
        { &outputLoudness, "outputLoudness" },
        { &learnButton, ParamID::assistant },
        { &applyButton, "apply" },
        { &assistantLabel, "assistantMessage" },
    };

    for (const auto& [child, id] : ids)
        child->setComponentID (id);

    titleLabel.setText ("TARVELO", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (juce::FontOptions (22.0f, juce::Font::bold)));
    titleLabel.setColour (juce::Label::textColourId, colour (Palette::textBright));
    content.addAndMakeVisible (titleLabel);

    subtitleLabel.setText ("Clipper / Saturator", juce::dontSendNotification);
    subtitleLabel.setFont (plainFont (12.0f));
    subtitleLabel.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (subtitleLabel);

    content.addAndMakeVisible (zoom.box);
    content.addAndMakeVisible (presetBar);

    for (auto* readout : { &inputLoudness, &outputLoudness })
    {
        readout->setFont (plainFont (11.0f));
        readout->setJustificationType (juce::Justification::centredRight);
        readout->setColour (juce::Label::textColourId, colour (Palette::textDim));
        content.addAndMakeVisible (*readout);
    }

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
    // The attachment chose the filter type before onChange was set, so the first caption is
    // written by hand. It has to follow the set-up above, which gives the caption an empty text.
    updateSteepnessCaption();
    ceilingMode.setUp (content, state, ParamID::ceilingMode, "Ceiling Mode");
    channels.setUp (content, state, ParamID::channels, "Channels");

    for (auto* button : { &ceilingButton, &silenceBypassButton, &deltaButton, &learnButton, &matchedBypassButton })
    {
        // Without this a click would not flip the toggle state, which is what the attachments
        // below carry to the parameters.
        button->setClickingTogglesState (true);
        content.addAndMakeVisible (*button);
    }
    ceilingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::ceilingOn, ceilingButton);
    silenceBypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::silenceBypass, silenceBypassButton);
    deltaAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::delta, deltaButton);
    learnAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::assistant, learnButton);
    matchedBypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, ParamID::matchedBypass, matchedBypassButton);

    matchedGainLabel.setJustificationType (juce::Justification::centredRight);
    matchedGainLabel.setFont (plainFont (11.0f));
    matchedGainLabel.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (matchedGainLabel);

    assistantLabel.setJustificationType (juce::Justification::centred);
    assistantLabel.setFont (plainFont (11.0f));
    assistantLabel.setColour (juce::Label::textColourId, colour (Palette::textDim));
    content.addAndMakeVisible (assistantLabel);

    content.addAndMakeVisible (applyButton);
    // The first refresh decides, from the processor's recommendation.
    applyButton.setEnabled (false);
    applyButton.onClick = [this] { audioProcessor.applyRecommendedGain(); };

    setResizable (false, false);
    setOpaque (true);
    // A click anywhere that no control takes gives the editor the keys, for
    // undo and redo.
    setWantsKeyboardFocus (true);

    // The children are placed once, at the design size, whatever the zoom. Later calls of resized
    // put these same bounds back and do not lay out again.
    content.setBounds (0, 0, designWidth, designHeight);
    layoutContent();

    // Comes after the layout because it gives the editor its size and content its transform, and
    // both need the finished content.
    zoom.restore();
    startTimerHz (refreshRateHz);
}

TarveloAudioProcessorEditor::~TarveloAudioProcessorEditor()
{
    // Pairs with addLoudnessReader in the constructor; without it the processor would go on
    // measuring for a readout that is gone.
    audioProcessor.getAnalysisFeed().removeLoudnessReader();
    // lookAndFeel is a member and is destroyed before the Component base, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
}

void TarveloAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The canvas paints the background wherever it covers whole pixels; only
    // what a zoom's rounding may leave at the edges is painted here.
    const auto covered = content.getBounds().toFloat().transformedBy (content.getTransform()).getLargestIntegerWithin();
    // The editor is opaque, so each of its pixels has to be painted by someone. Content 901 wide
    // at a zoom of 0.75 ends at 675.75: it covers 675 whole pixels, and the broken one at the edge
    // is filled here.
    g.excludeClipRegion (covered);
    g.fillAll (colour (Palette::background));
}

// The layout is fixed at the design size; zooming is the content's transform.
void TarveloAudioProcessorEditor::resized()
{
    content.setBounds (0, 0, designWidth, designHeight);
}

// Runs on the message thread, refreshRateHz times a second. Setting the texts this often is cheap:
// a label ignores a text equal to its own, and the readouts, the bar and the matched gain compare
// before they build or set one.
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
        // With no recommendation yet, the learn button's state decides between a progress text and
        // an instruction.
        assistantLabel.setText (learnButton.getToggleState() ? "Listening..." : "Play the loudest section, then Apply",
                                juce::dontSendNotification);
    }

    inputLoudness.refresh();
    outputLoudness.refresh();
    presetBar.refresh();
    refreshMatchedGain();
}

void TarveloAudioProcessorEditor::refreshMatchedGain()
{
    std::optional<int> tenths;

    // Left empty while the bypass is off, which blanks the label. Empty differs from a gain of
    // zero, which shows as "+0.0 dB".
    if (matchedBypassButton.getToggleState())
        tenths = juce::roundToInt (audioProcessor.getMatchedBypass().getGainDb() * 10.0f);

    // Comparing the rounded tenths keeps small movements from setting the text: 1.26 dB and 1.31
    // dB both give 13, shown as "+1.3 dB".
    if (tenths == shownMatchedGainTenths)
        return;

    shownMatchedGainTenths = tenths;
    // The sign comes from the rounded value, so -0.04 dB rounds to 0 and reads "+0.0 dB" rather
    // than "-0.0 dB". Negative values bring their own minus.
    matchedGainLabel.setText (tenths.has_value() ? (*tenths >= 0 ? "+" : "") + juce::String (*tenths / 10.0, 1) + " dB"
                                                 : juce::String(),
                              juce::dontSendNotification);
}

bool TarveloAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Command on macOS, Ctrl on the other desktop systems.
    const auto commandOrCtrl = juce::ModifierKeys::commandModifier;
    auto& session = audioProcessor.getEditSession();

    // Key presses compare equal when their modifiers match exactly, so Shift+Z with the same
    // modifier does not land here but in the redo test below.
    if (key == juce::KeyPress ('z', commandOrCtrl, 0))
    {
        // The key counts as used even when there is nothing to undo, so it does not travel on to a
        // parent.
        session.undo();
        return true;
    }

    if (key == juce::KeyPress ('z', commandOrCtrl | juce::ModifierKeys::shiftModifier, 0)
        || key == juce::KeyPress ('y', commandOrCtrl, 0))
    {
        session.redo();
        return true;
    }

    return false;
}

void TarveloAudioProcessorEditor::parentHierarchyChanged()
{
    // The editor has no parent while its constructor runs, so this is the first point at which the
    // zoom can take the window and its screen into account.
    zoom.editorMovedWindow();
}

// Regions are cut from the design area in this order; each lays out its own
// children.
void TarveloAudioProcessorEditor::layoutContent()
{
    auto area = juce::Rectangle<int> (0, 0, designWidth, designHeight).reduced (10);

    // Header and bottom band are cut first and so span the full width; the three columns share the
    // height between them. Each side column is 150 + 110 = 260 wide, and the centre gets the rest.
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
    // The title takes the left end and the zoom box and readouts the right; what remains in the
    // middle holds the two rows.
    titleLabel.setBounds (header.removeFromLeft (160));
    subtitleLabel.setBounds (header.removeFromLeft (160));
    zoom.box.setBounds (header.removeFromRight (80).withSizeKeepingCentre (80, 22));

    // The two loudness readouts stacked at the right, beside the zoom box.
    header.removeFromRight (10);
    auto readouts = header.removeFromRight (96).withSizeKeepingCentre (96, 30);
    inputLoudness.setBounds (readouts.removeFromTop (15));
    outputLoudness.setBounds (readouts);

    // Between them two rows: the session's (presets, A/B, undo) with the
    // matching gain beside the loudness readouts, and the chain's switches.
    auto topRow = header.removeFromTop (17);
    // The header's 36 pixels split into 17 + 2 + 17, so the bottom row is as high as the top one.
    header.removeFromTop (2);
    auto bottomRow = header;

    // The bar takes 378 and the gain text 52, so the middle has to be at least 430 wide. In a
    // narrower one the later part is cut short, as a rectangle gives out no more than it has.
    presetBar.setBounds (topRow.removeFromLeft (PresetBar::preferredWidth));
    matchedGainLabel.setBounds (topRow.removeFromRight (52));

    const auto nextControl = [&bottomRow] (int width, int gapAfter) {
        auto control = bottomRow.removeFromLeft (width);
        bottomRow.removeFromLeft (gapAfter);
        return control;
    };

    ceilingMode.layOut (nextControl (148, 8), 72);
    channels.layOut (nextControl (140, 8), 52);
    deltaButton.setBounds (nextControl (42, 6));
    // The controls before it use 148 + 8 + 140 + 8 + 42 + 6 = 352 pixels; this button gets the
    // remainder of the row.
    matchedBypassButton.setBounds (bottomRow);
}

void TarveloAudioProcessorEditor::layoutInputColumn (juce::Rectangle<int> column)
{
    inputMeter.setBounds (column.removeFromLeft (meterWidth));
    inputGainControl.layOutVertically (column.removeFromLeft (faderWidth).reduced (4));
    clipLevelControl.layOutVertically (column.reduced (4));
}

void TarveloAudioProcessorEditor::layoutOutputColumn (juce::Rectangle<int> column)
{
    // Mirrors the input column: the meter sits at the outer edge and the faders face the centre.
    outputMeter.setBounds (column.removeFromRight (meterWidth));
    outputGainControl.layOutVertically (column.removeFromLeft (faderWidth).reduced (4));

    auto ceilingColumn = column.reduced (4);
    // The button and its gap take 22 + 4 pixels off the top, so this fader's block is 26 shorter
    // than the output gain's beside it.
    ceilingButton.setBounds (ceilingColumn.removeFromTop (22));
    ceilingColumn.removeFromTop (4);
    ceilingLevelControl.layOutVertically (ceilingColumn);
}

void TarveloAudioProcessorEditor::layoutCentreColumn (juce::Rectangle<int> centre)
{
    transferCurve.setBounds (centre.removeFromTop (190));
    centre.removeFromTop (8);

    // Cuts a row and the gap below it from the shared rectangle, so the order of the calls is the
    // order on the screen. The curve with its gap takes 198, the eight rows 214 and the gaps
    // between them 42: 454 in all. In a lower column the last rows would shrink or vanish.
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
    // The live setting gets three fifths. Of 300 pixels it takes 180, and after the gap 114 are
    // left for the render setting. Multiplying before the integer division keeps the fraction from
    // becoming zero.
    oversamplingRT.layOut (oversamplingRow.removeFromLeft (oversamplingRow.getWidth() * 3 / 5), 76);
    oversamplingRow.removeFromLeft (6);
    oversamplingOffline.layOut (oversamplingRow, 46);

    silenceBypassButton.setBounds (nextRow (22));
}

void TarveloAudioProcessorEditor::layoutHistoryAndAssistant (juce::Rectangle<int> band)
{
    // A strip 40 high holds a centred row of 520 by 26. After the buttons and gaps, 520 - 70 - 10
    // - 170 - 10 = 260 pixels are left for the message.
    auto assistantRow = band.removeFromBottom (40).withSizeKeepingCentre (520, 26);
    learnButton.setBounds (assistantRow.removeFromLeft (70));
    assistantRow.removeFromLeft (10);
    applyButton.setBounds (assistantRow.removeFromRight (170));
    assistantRow.removeFromRight (10);
    assistantLabel.setBounds (assistantRow);

    band.removeFromBottom (6);
    // Of the band's 190 pixels, 190 - 40 - 6 = 144 remain for the history.
    waveHistory.setBounds (band);
}

// The steepness grades are kernel sizes for the linear-phase filters and
// filter orders for the minimum-phase ones.
void TarveloAudioProcessorEditor::updateSteepnessCaption()
{
    // The box lists the parameter's choices in order, so the selected index can be compared with
    // the enum. That holds as long as FilterType numbers the types in the order of those choices.
    filterSteepness.caption.setText (filterType.box.getSelectedItemIndex() == static_cast<int> (FilterType::linearPhase)
                                         ? "Kernel Size"
                                         : "Filter Order",
                                     juce::dontSendNotification);
}
