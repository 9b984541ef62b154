/*
 * Moves peak frames from the ring into a bounded deque at 30 Hz and tells the plot how many whole
 * columns to scroll. Column borders are counted from framesTaken, which only grows, so dropping
 * old frames does not shift them. The plot is repainted when a switch changed or when new columns
 * alter what is visible.
 */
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
} // namespace

// Both parameters must already exist in the state, because the references bind to them here.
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
    addAndMakeVisible (plot);

    // The attachments are declared after the buttons, so they are destroyed first and let go of
    // buttons that still exist.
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
    // Taken before draining: when the last loud column scrolls away, the plot was not empty
    // before, and that gives the final repaint which erases it.
    const auto wasEmpty = plotIsEmpty();
    // With four frames to a column, going from 10 frames taken to 13 moves the count from 2 to 3,
    // one new column.
    const auto columnsBefore = framesTaken / (uint64_t) plot.currentScale().framesPerColumn;
    const auto drained = history.drain ([this] (const HistoryFrame& frame) {
        frames.push_back (frame);
        ++framesTaken;
        // Silent below the full view's floor is silent in the half view too.
        const auto silent = frame.inputPeakDb <= fullFloorDb && frame.outputPeakDb <= fullFloorDb;
        newestSilentFrames = silent ? newestSilentFrames + 1 : 0;
    });

    // Read before trimming, since afterwards the size no longer tells.
    const auto dropped = frames.size() > maxHistoryFrames;
    while (frames.size() > maxHistoryFrames)
        frames.pop_front();

    const auto scale = plot.currentScale();
    const auto newColumns = framesTaken / (uint64_t) scale.framesPerColumn - columnsBefore;
    const auto switched = shownViewSwitches.changeTo ({ halfView.getValue(), fastScroll.getValue() });
    plot.show (shownFrames (scale.framesPerColumn), (size_t) newColumns, dropped);

    // Silence scrolling through a plot that shows only silence changes no pixel.
    if (switched || (drained > 0 && newColumns > 0 && ! (wasEmpty && plotIsEmpty())))
    {
        ++repaintsAsked;
        plot.repaint();
    }
}

size_t WaveHistoryView::shownFrames (int perColumn) const noexcept
{
    // The remainder comes from the total ever taken, not the deque's size: 6003 taken and 6000
    // kept at four per column leaves 3 waiting and 5997 shown.
    return frames.size() - (size_t) (framesTaken % (uint64_t) perColumn);
}

bool WaveHistoryView::plotIsEmpty() const noexcept
{
    const auto perColumn = plot.currentScale().framesPerColumn;
    const auto shown = shownFrames (perColumn);
    // Waiting frames are the newest, so they come off the silent run first: a run of 10 with 2
    // waiting covers 8 shown frames. Only frames that fit the plot's width need to be silent, so a
    // plot of no width counts as empty.
    const auto waiting = frames.size() - shown;
    const auto silentShown = newestSilentFrames > waiting ? newestSilentFrames - waiting : 0;
    const auto columns = (size_t) juce::jmax (0, plot.getWidth());
    return silentShown >= juce::jmin (shown, columns * (size_t) perColumn);
}

void WaveHistoryView::resized()
{
    auto inner = getLocalBounds().reduced (4);
    auto header = inner.removeFromTop (headerHeight);
    header.removeFromLeft (titleWidth);
    // Taken from the right edge inwards, so Fast ends up outermost.
    fastButton.setBounds (header.removeFromRight (buttonWidth));
    header.removeFromRight (buttonGap);
    halfButton.setBounds (header.removeFromRight (buttonWidth));
    plot.setBounds (inner.reduced (2));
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
}
