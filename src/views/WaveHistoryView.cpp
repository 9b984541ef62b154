#include "views/WaveHistoryView.h"

#include "shared/ParameterIds.h"
#include "shared/Palette.h"
#include "views/PanelFrame.h"

namespace
{
constexpr int headerHeight = 18;
constexpr int titleWidth = 140;
constexpr int buttonWidth = 46;
constexpr int buttonGap = 4;
constexpr float fullFloorDb = -96.0f;
constexpr float halfFloorDb = -48.0f;
constexpr int framesPerColumn = 4;
constexpr int framesPerColumnFast = 1;
constexpr float gridLevelsDb[] { 0.0f, -6.0f };
} // namespace

WaveHistoryView::WaveHistoryView (juce::AudioProcessorValueTreeState& state, HistoryRing& ring,
                                  const juce::String& titleText)
    : apvts (state),
      halfView (*state.getParameter (ParamID::waveHalf)),
      fastScroll (*state.getParameter (ParamID::waveFast)),
      history (ring),
      title (titleText)
{
    for (auto* button : { &halfButton, &fastButton })
    {
        button->setClickingTogglesState (true);
        addAndMakeVisible (*button);
    }

    halfAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        apvts, ParamID::waveHalf, halfButton);
    fastAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        apvts, ParamID::waveFast, fastButton);

    startTimerHz (30);
}

WaveHistoryView::~WaveHistoryView()
{
    stopTimer();
}

void WaveHistoryView::timerCallback()
{
    const auto wasEmpty = plotIsEmpty();
    const auto drained = history.drain ([this] (const HistoryFrame& frame) {
        frames.push_back (frame);
        // Silent below the full view's floor is silent in the half view too.
        const auto silent = frame.inputPeakDb <= fullFloorDb && frame.outputPeakDb <= fullFloorDb;
        newestSilentFrames = silent ? newestSilentFrames + 1 : 0;
    });

    while (frames.size() > maxHistoryFrames)
        frames.pop_front();

    const auto switched = shownViewSwitches.changeTo ({ halfView.getValue(), fastScroll.getValue() });

    // Silence scrolling through a plot that shows only silence changes no pixel.
    if (switched || (drained > 0 && ! (wasEmpty && plotIsEmpty())))
    {
        ++repaintsAsked;
        repaint();
    }
}

bool WaveHistoryView::plotIsEmpty() const noexcept
{
    // The plot is the bounds less the frame (4) and its inset (2) each side.
    const auto columns = static_cast<size_t> (juce::jmax (0, getWidth() - 12));
    const auto perColumn = static_cast<size_t> (fastScroll.getValue() > 0.5f ? framesPerColumnFast : framesPerColumn);
    return newestSilentFrames >= juce::jmin (frames.size(), columns * perColumn);
}

void WaveHistoryView::resized()
{
    auto header = getLocalBounds().reduced (4).removeFromTop (headerHeight);
    header.removeFromLeft (titleWidth);
    fastButton.setBounds (header.removeFromRight (buttonWidth));
    header.removeFromRight (buttonGap);
    halfButton.setBounds (header.removeFromRight (buttonWidth));
}

void WaveHistoryView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    PanelFrame::draw (g, bounds);

    auto inner = bounds.reduced (4);
    const auto header = inner.removeFromTop (headerHeight);

    g.setFont (juce::Font (juce::FontOptions (12.0f, juce::Font::bold)));
    g.setColour (juce::Colour (Palette::textBright));
    g.drawText (title, inner.getX(), header.getY(), juce::jmin (inner.getWidth(), titleWidth), header.getHeight(),
                juce::Justification::centredLeft, true);

    const auto plot = inner.reduced (2);
    g.setColour (juce::Colour (Palette::track));
    g.fillRect (plot);

    const auto plotX = (float) plot.getX();
    const auto plotW = plot.getWidth();
    const auto plotH = (float) plot.getHeight();
    const auto bottom = (float) plot.getBottom();

    const auto floorLevelDb = halfView.getValue() > 0.5f ? halfFloorDb : fullFloorDb;
    const auto perColumn = fastScroll.getValue() > 0.5f ? framesPerColumnFast : framesPerColumn;
    const auto heightOf = [=] (float db) {
        return db <= floorLevelDb ? 0.0f : plotH * juce::jlimit (0.0f, 1.0f, (db - floorLevelDb) / (0.0f - floorLevelDb));
    };

    g.setColour (juce::Colour (Palette::outline).withAlpha (0.5f));
    for (const auto level : gridLevelsDb)
    {
        const auto yg = bottom - heightOf (level);
        g.drawLine (plotX, yg, plotX + (float) plotW, yg, 0.6f);
    }

    juce::Path input, output;
    const auto size = (int) frames.size();
    float oldestColumnX = 0.0f;
    bool anyColumn = false;

    for (int k = 0; k < plotW; ++k)
    {
        const auto end = size - k * perColumn;
        if (end <= 0)
            break;

        const auto begin = juce::jmax (end - perColumn, 0);
        auto inMax = frames[(size_t) begin].inputPeakDb;
        auto outMax = frames[(size_t) begin].outputPeakDb;
        for (auto i = begin + 1; i < end; ++i)
        {
            inMax = juce::jmax (inMax, frames[(size_t) i].inputPeakDb);
            outMax = juce::jmax (outMax, frames[(size_t) i].outputPeakDb);
        }

        const auto x = plotX + (float) (plotW - 1 - k);
        if (! anyColumn)
        {
            input.startNewSubPath (x + 1.0f, bottom);
            output.startNewSubPath (x + 1.0f, bottom);
            anyColumn = true;
        }
        input.lineTo (x, bottom - heightOf (inMax));
        output.lineTo (x, bottom - heightOf (outMax));
        oldestColumnX = x;
    }

    if (! anyColumn)
        return;

    // Drop straight down at the oldest column so no level is drawn where there is no history.
    for (auto* path : { &input, &output })
    {
        path->lineTo (oldestColumnX, bottom);
        path->closeSubPath();
    }

    g.setColour (juce::Colour (Palette::red));
    g.fillPath (input);
    g.setColour (juce::Colour (Palette::nearWhite));
    g.fillPath (output);
}
