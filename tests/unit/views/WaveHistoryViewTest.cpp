/*
 * Checks the scrolling level history by pushing frames into the processor's history ring, letting
 * the view's timer callback collect them, and comparing rendered pixels with positions from
 * PlotGeometry. The callback is invoked by hand, so a test decides exactly when pushed frames
 * reach the view. Colours tell the bands apart: red between input and output level, near-white
 * below the output, track where nothing is drawn. The longest test compares the incrementally
 * scrolled picture with one drawn whole by a second view that has its own processor.
 */
#include "editor/TarveloLookAndFeel.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/PixelProbe.h"
#include "shared/Palette.h"
#include "views/HistoryPlot.h"
#include "views/WaveHistoryView.h"

#include <vector>

namespace
{
using namespace PixelProbe;

const auto track = juce::Colour (Palette::track);
const auto red = juce::Colour (Palette::red);
const auto nearWhite = juce::Colour (Palette::nearWhite);

// The plot for a given size: bounds reduced by 4, an 18 px header, then 2 px
// of margin on every side.
struct PlotGeometry
{
    // At 940 x 144 the plot is 928 wide and 114 high, from row 24 down to a bottom of 138. Half
    // raises the floor from -96 to -48 dB, which doubles the height of each decibel.
    PlotGeometry (int viewWidth, int viewHeight, bool half)
        : x (6), width (viewWidth - 12), height (viewHeight - 30), bottom (viewHeight - 6),
          floorDb (half ? -48.0f : -96.0f)
    {
    }

    // A level at or below the floor sits on the bottom edge, and one above 0 dB stays at the top.
    // At 940 x 144, -6 dB lies at 138 - 114 * 0.9375 = 31.125 on the full scale and at 38.25 on
    // the half scale.
    float levelY (float db) const
    {
        const auto h = db <= floorDb ? 0.0f : (float) height * juce::jlimit (0.0f, 1.0f, db / floorDb * -1.0f + 1.0f);
        return (float) bottom - h;
    }

    // Pixel column k counted from the right edge, 0 being the newest.
    int column (int k) const { return x + width - 1 - k; }

    int x, width, height, bottom;
    float floorDb;
};

struct WaveHistoryViewTest : ::testing::Test
{
    TarveloAudioProcessor processor;
    TarveloLookAndFeel lookAndFeel;
    // Held by pointer so that a test can replace the view after changing parameters. It is
    // declared after the processor and the look-and-feel it uses, which both have to outlive it.
    std::unique_ptr<WaveHistoryView> view;

    WaveHistoryViewTest() { view = makeView(); }
    ~WaveHistoryViewTest() override { view = nullptr; }

    // Builds a view on the shared processor. A new view starts without frames, and frames that an
    // earlier view has already drained from the ring do not come back.
    std::unique_ptr<WaveHistoryView> makeView()
    {
        auto made = std::make_unique<WaveHistoryView> (processor.getValueTreeState(), processor.getAnalysisFeed().history(),
                                                       "Output + Reduction");
        made->setLookAndFeel (&lookAndFeel);
        return made;
    }

    // Parameters take normalised values here, so a switch is 1 for on and 0 for off.
    void set (const char* id, bool on)
    {
        processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // Writes frames the way the audio thread does; reductionDb carries a running number.
    void push (int count, float inputPeakDb = -6.0f, float outputPeakDb = -12.0f)
    {
        // The running number goes into reductionDb, where a test can recognise a frame and its
        // place in the order. Floats hold whole numbers of this size exactly.
        for (int i = 0; i < count; ++i)
        {
            const HistoryFrame frame { inputPeakDb, outputPeakDb, (float) pushed++ };
            processor.getAnalysisFeed().history().push (frame);
        }
    }

    // Relies on the view's child order: 0 is Half, 1 is Fast, and 2 is the plot used further down.
    // The reference cast throws if the child is something else.
    juce::TextButton& button (int index) { return dynamic_cast<juce::TextButton&> (*view->getChildComponent (index)); }

    int pushed = 0;
};

TEST_F (WaveHistoryViewTest, TimerDrainsTheRingIntoAtMostSixThousandFrames)
{
    push (100);
    view->timerCallback();
    EXPECT_EQ (view->getFrames().size(), 100u);
    EXPECT_EQ (processor.getAnalysisFeed().history().getNumReady(), 0);

    // A tick with nothing new in the ring leaves the collected frames as they are.
    view->timerCallback();
    EXPECT_EQ (view->getFrames().size(), 100u);

    // Two full rings; the second read wraps around the end of the storage.
    for (int round = 0; round < 2; ++round)
    {
        push (historyCapacity - 1);
        view->timerCallback();
        EXPECT_EQ (processor.getAnalysisFeed().history().getNumReady(), 0);
    }

    const auto& frames = view->getFrames();
    // Stops here on a wrong size, because the arithmetic below assumes exactly 6000 frames.
    ASSERT_EQ (frames.size(), WaveHistoryView::maxHistoryFrames);
    EXPECT_EQ (frames.back().reductionDb, (float) (pushed - 1));
    // The oldest frames must have been dropped and the rest kept in order: frame 0 carries pushed
    // - 6000 and frame 5999 carries pushed - 1.
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ (frames[i].reductionDb, (float) (pushed - 6000 + (int) i)) << "frame " << i;
}

// 200 older frames at -60 / -70 dB, then the 40 newest at 0 / -12 dB.
TEST_F (WaveHistoryViewTest, NewestFramesSitAtTheRightEdgeAndHalfAndFastOnlyChangeTheDrawing)
{
    // The older segment goes in first, since the last frame pushed is the newest.
    push (200, -60.0f, -70.0f);
    push (40, 0.0f, -12.0f);
    view->timerCallback();

    struct Segment
    {
        int firstFrame, lastFrame; // counted back from the newest
        float inputDb, outputDb;
    };
    const Segment segments[] { { 0, 40, 0.0f, -12.0f }, { 40, 240, -60.0f, -70.0f } };
    // The second size has an odd width and height, so levels fall on other fractions of a pixel.
    const std::pair<int, int> sizes[] { { 940, 144 }, { 613, 97 } };

    for (const auto& [width, height] : sizes)
    {
        for (const auto half : { false, true })
        {
            for (const auto fast : { false, true })
            {
                SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + (half ? ", Half" : "")
                              + (fast ? ", Fast" : ""));
                set (ParamID::waveHalf, half);
                set (ParamID::waveFast, fast);
                // Switching Half or Fast must not discard or add frames, hence the same 240 after
                // another tick.
                view->timerCallback();
                EXPECT_EQ (view->getFrames().size(), 240u);

                const auto image = render (*view, width, height);
                const PlotGeometry plot (width, height, half);
                // A column covers four frames normally and one with Fast, so the 240 frames fill
                // 60 or 240 columns.
                const auto framesPerColumn = fast ? 1 : 4;

                for (const auto& segment : segments)
                {
                    // Aims for the middle of the segment, away from its borders. The newest
                    // segment gives 20 / 4 = column 5, or 20 with Fast; the older one gives 140 /
                    // 4 = column 35, or 140.
                    const auto k = (segment.firstFrame + segment.lastFrame) / 2 / framesPerColumn;
                    const auto x = plot.column (k);
                    const auto inputY = plot.levelY (segment.inputDb);
                    const auto outputY = plot.levelY (segment.outputDb);

                    // Each band is sampled only where it is high enough to hit reliably. With
                    // Half, both -60 and -70 dB lie under the -48 dB floor, so the red and white
                    // bands of the older segment have no height and only the bare track above is
                    // checked.
                    if (outputY - inputY > 3.0f)
                    {
                        EXPECT_TRUE (pixelIs (image, x, (int) ((inputY + outputY) * 0.5f), red)) << "column " << k;
                    }
                    if ((float) plot.bottom - outputY > 3.0f)
                    {
                        EXPECT_TRUE (pixelIs (image, x, (int) ((outputY + (float) plot.bottom) * 0.5f), nearWhite))
                            << "column " << k;
                    }
                    // At 0 dB the input reaches the top of the plot and leaves no track above it
                    // to sample.
                    if (inputY - (float) (plot.bottom - plot.height) > 4.0f)
                    {
                        EXPECT_TRUE (pixelIs (image, x, (int) inputY - 3, track)) << "column " << k;
                    }
                }

                // Left of the oldest frame's column the plot stays empty.
                const auto beyond = plot.column (240 / framesPerColumn + 2);
                EXPECT_TRUE (pixelIs (image, beyond, plot.bottom - 2, track));
                EXPECT_TRUE (pixelIs (image, beyond, plot.bottom - plot.height / 2, track));
            }
        }
    }
}

TEST_F (WaveHistoryViewTest, EachColumnShowsTheLoudestOfItsFourFrames)
{
    // One loud input frame in each of the second and third newest columns.
    for (int newestFirst = 19; newestFirst >= 0; --newestFirst)
        push (1, newestFirst == 5 || newestFirst == 9 ? 0.0f : -60.0f, -70.0f);
    // The 20 frames make five full columns of four. Frames 5 and 9, counted from the newest, fall
    // into columns 1 and 2.
    view->timerCallback();

    const auto image = render (*view, 940, 144);
    const PlotGeometry plot (940, 144, false);
    // At this size -3 dB is row 27, while the grid lines are at rows 24 and 31.
    const auto nearTop = (int) plot.levelY (-3.0f); // between the two grid lines
    // Only one of the four frames in column 2 is loud, so red this high shows that the maximum is
    // drawn and not the average or the last frame.
    EXPECT_TRUE (pixelIs (image, plot.column (2), nearTop, red));
    EXPECT_TRUE (pixelIs (image, plot.column (4), nearTop, track));
    // Column 4 holds quiet frames only. Row 98 lies between its input at 95 and its output at 107.
    EXPECT_TRUE (pixelIs (image, plot.column (4), (int) plot.levelY (-60.0f) + 3, red));
}

TEST_F (WaveHistoryViewTest, GridLinesMarkZeroAndMinusSixDecibels)
{
    const std::pair<int, int> sizes[] { { 940, 144 }, { 613, 97 } };

    for (const auto& [width, height] : sizes)
    {
        for (const auto half : { false, true })
        {
            SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + (half ? ", Half" : ""));
            set (ParamID::waveHalf, half);
            const auto image = render (*view, width, height);
            const PlotGeometry plot (width, height, half);
            // Used to show that the -6 dB line moves with the scale and leaves nothing behind at
            // the other scale's position.
            const PlotGeometry otherScale (width, height, ! half);
            const auto x = plot.x + plot.width / 3;

            // A line at a fractional height can touch the row above or below, so both are probed.
            // For 31.125 these are rows 30 and 31.
            const auto lineTouches = [&] (float y) {
                return distance (image.getPixelAt (x, (int) (y - 0.3f)), track) > 3
                       || distance (image.getPixelAt (x, (int) (y + 0.3f)), track) > 3;
            };

            EXPECT_TRUE (lineTouches (plot.levelY (0.0f)));
            EXPECT_EQ ((int) plot.levelY (0.0f), plot.bottom - plot.height);
            EXPECT_TRUE (lineTouches (plot.levelY (-6.0f)));
            // The two scales put -6 dB 7 pixels apart at the larger size, too far for one line to
            // satisfy both probes.
            EXPECT_FALSE (lineTouches (otherScale.levelY (-6.0f)));

            // Apart from the two lines the empty plot is bare track.
            const juce::Rectangle<int> belowLines (x, (int) plot.levelY (-6.0f) + 2, 1,
                                                   plot.bottom - (int) plot.levelY (-6.0f) - 2);
            EXPECT_EQ (countPixels (image, belowLines, [] (juce::Colour c) { return c != track; }), 0);
        }
    }
}

// The plot keeps what it drew and, as the history moves on, shifts it and
// draws only the new columns. Over a long run with frames arriving a few at a
// time (none, or a whole ring's worth), every picture must equal the same
// history drawn whole by a fresh view: at 100 % and 200 %, scrolling slowly
// and fast, through silence, levels off the scale and the 6000-frame limit.
TEST_F (WaveHistoryViewTest, ScrolledPictureEqualsTheWholeRedraw)
{
    constexpr int width = 940, height = 144;
    constexpr size_t framesToSend = 7000;

    for (const auto fast : { false, true })
    {
        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (fast ? "Fast" : "slow") + " at " + juce::String (scale * 100.0f) + " %");
            set (ParamID::waveFast, fast);
            view = makeView();
            view->setBounds (0, 0, width, height);
            // The plot itself is needed for its count of freshly drawn columns; the pictures are
            // still taken of the entire view.
            auto& plot = dynamic_cast<HistoryPlot&> (*view->getChildComponent (2));

            // A second processor has its own ring, so replaying the history for the reference
            // picture puts no frames into the ring of the view under test.
            TarveloAudioProcessor wholeProcessor;
            wholeProcessor.getValueTreeState().getParameter (ParamID::waveFast)->setValueNotifyingHost (fast ? 1.0f : 0.0f);

            // Fixed seeds make a failing sequence repeatable.
            juce::Random random (fast ? 7 : 3);
            std::vector<HistoryFrame> sent;
            float level = -30.0f;
            int ticks = 0, comparisons = 0, wholeDraws = 0;

            while (sent.size() < framesToSend)
            {
                // An ordinary tick brings 0 to 8 frames. Before the large burst at tick 700 that
                // is 5600 at most, so the loop cannot reach 7000 without passing it.
                const auto count = ticks == 700 ? historyCapacity - 1 : random.nextInt (9);
                for (int i = 0; i < count; ++i)
                {
                    // A random walk in steps of up to 6 dB, with limits beyond both ends of the
                    // scale so that clamped levels occur too.
                    level = juce::jlimit (-110.0f, 6.0f, level + (random.nextFloat() - 0.5f) * 12.0f);
                    // Evaluated for each frame: numbers 2000 to 2499 and 4500 to 4999 are silent,
                    // for example.
                    const auto silent = (sent.size() / 500) % 5 == 4; // now and then a stretch of silence
                    const HistoryFrame frame { silent ? -120.0f : level,
                                               silent ? -120.0f : juce::jmin (level, -6.0f - random.nextFloat() * 3.0f),
                                               0.0f };
                    processor.getAnalysisFeed().history().push (frame);
                    sent.push_back (frame);
                }
                view->timerCallback();
                // The snapshot has to be taken on each tick, compared or not, because painting is
                // what makes the plot scroll and update its column count.
                const auto scrolled = view->createComponentSnapshot (view->getLocalBounds(), true, scale);
                ++ticks;
                wholeDraws += plot.getColumnsLastDrawn() == plot.getWidth() ? 1 : 0;

                // Replaying everything is slow, so only each 20th tick is compared, and the last
                // one whatever its number.
                if (ticks % 20 != 0 && sent.size() < framesToSend)
                    continue;

                WaveHistoryView whole (wholeProcessor.getValueTreeState(), wholeProcessor.getAnalysisFeed().history(),
                                       "Output + Reduction");
                whole.setLookAndFeel (&lookAndFeel);
                whole.setBounds (0, 0, width, height);
                for (size_t i = 0; i < sent.size(); ++i)
                {
                    // Replays all frames sent so far, draining after each 4000 so that the ring is
                    // not asked to hold the entire history at once.
                    wholeProcessor.getAnalysisFeed().history().push (sent[i]);
                    if ((i + 1) % 4000 == 0)
                        whole.timerCallback();
                }
                whole.timerCallback();
                ASSERT_EQ (whole.getFrames().size(), view->getFrames().size());

                const auto redrawn = whole.createComponentSnapshot (whole.getLocalBounds(), true, scale);
                // The comparison tolerates no differing pixel, and the first mismatch ends the
                // test.
                ASSERT_EQ (countDifferences (scrolled, redrawn), 0) << "after " << sent.size() << " frames";
                ++comparisons;
                whole.setLookAndFeel (nullptr);
            }

            // The 700 ticks before the burst alone give 700 / 20 = 35 comparisons.
            EXPECT_GT (comparisons, 30);
            // Drawn whole: the first picture, and the tick that brought a ring's worth.
            EXPECT_LE (wholeDraws, 2);
            EXPECT_EQ (view->getFrames().size(), WaveHistoryView::maxHistoryFrames);
        }
    }
}

TEST_F (WaveHistoryViewTest, HeaderHoldsTheTitleAndTheButtonsThatFollowTheirParameters)
{
    // Set before the view is built, so that the button's first state has to come from the
    // parameter and not from a later change.
    set (ParamID::waveHalf, true);
    view = makeView();
    auto image = render (*view, 940, 144);

    auto& half = button (0);
    auto& fast = button (1);
    EXPECT_EQ (half.getButtonText(), "Half");
    EXPECT_EQ (fast.getButtonText(), "Fast");
    // The buttons are 46 wide with a gap of 4, and Fast ends at 936, 4 pixels from the right edge.
    EXPECT_EQ (half.getBounds(), juce::Rectangle<int> (840, 4, 46, 18));
    EXPECT_EQ (fast.getBounds(), juce::Rectangle<int> (890, 4, 46, 18));

    EXPECT_TRUE (half.getToggleState());
    EXPECT_FALSE (fast.getToggleState());
    // Three pixels in from the button's corner shows its fill, accent when on and track when off,
    // clear of the centred text.
    EXPECT_TRUE (pixelIs (image, 843, 7, juce::Colour (Palette::accent)));
    EXPECT_TRUE (pixelIs (image, 893, 7, track));
    EXPECT_TRUE (showsText (image, { 4, 4, 140, 18 }, "Output + Reduction", boldFont (12.0f),
                            juce::Colour (Palette::textBright), juce::Colour (Palette::panel),
                            juce::Justification::centredLeft));

    // The binding is tested both ways: a button change has to reach the parameter, and below a
    // parameter change has to reach the button.
    fast.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (processor.getValueTreeState().getRawParameterValue (ParamID::waveFast)->load(), 0.5f);
    set (ParamID::waveHalf, false);
    EXPECT_FALSE (half.getToggleState());
}
} // namespace
