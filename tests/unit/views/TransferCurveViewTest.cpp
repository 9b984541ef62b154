/*
 * Renders the transfer curve view into images and compares pixels with positions worked out
 * separately from decibel values. PlotGeometry repeats the view's layout arithmetic, while the
 * fixture writes clip settings and peak levels into a real processor whose parameters and analysis
 * feed the view draws from. Each rendering test sets its state first, renders next and then probes
 * the pixels the geometry predicts. A change to the view's margins or its 24 dB range has to be
 * repeated in PlotGeometry, or the probes land in the wrong place.
 */
#include "engine/dsp/ClipCurves.h"
#include "engine/TarveloAudioProcessor.h"
#include "support/PixelProbe.h"
#include "support/ProcessorTestHelpers.h"
#include "shared/Palette.h"
#include "views/TransferCurveView.h"

#include <cmath>
#include <functional>

namespace
{
using namespace PixelProbe;

// The plot for a given size: bounds reduced by 18, a 12 px label strip at the
// bottom and an 18 px one at the left.
struct PlotGeometry
{
    // At 408 x 190 the plot is 354 wide and 142 high, from (36, 18) down to a bottom of 160. The
    // initialiser of bottom reads py and ph, so it has to stay declared after them.
    PlotGeometry (int width, int height)
        : px (36.0f), py (18.0f), pw ((float) (width - 54)), ph ((float) (height - 48)), bottom (py + ph)
    {
    }

    // Both axes span -24 to 0 dB and clamp at the plot's edges. At 408 x 190 an input of -6 dB
    // lands at 36 + 354 * 0.75 = 301.5, and -30 dB on the left edge at 36.
    float xOf (float inputDb) const { return px + pw * juce::jlimit (0.0f, 1.0f, (inputDb + 24.0f) / 24.0f); }
    // Rows grow downwards, so the height is taken off the bottom: -6 dB gives 160 - 142 * 0.75 =
    // 53.5.
    float yOf (float outputDb) const { return bottom - ph * juce::jlimit (0.0f, 1.0f, (outputDb + 24.0f) / 24.0f); }

    float px, py, pw, ph, bottom;
};

struct TransferCurveViewTest : ::testing::Test
{
    // Declared before the view, which is built from its parameters and feed, so that it is also
    // destroyed after the view.
    TarveloAudioProcessor processor;
    TransferCurveView view { processor.getTarveloParameters(), &processor.getAnalysisFeed().levels()[0], &processor.getAnalysisFeed().levels()[2] };

    void set (const char* id, float value) { ProcessorTest::set (processor, id, value); }

    // Writes all five settings each time, even a ceiling level that is switched off, so nothing
    // carries over from the previous case.
    void setClip (ClipMode mode, float clipDb, float saturator, bool ceilingOn, float ceilingDb)
    {
        set (ParamID::mode, static_cast<float> (mode));
        set (ParamID::clipLevel, clipDb);
        set (ParamID::saturator, saturator);
        set (ParamID::ceilingOn, ceilingOn ? 1.0f : 0.0f);
        set (ParamID::ceilingLevel, ceilingDb);
    }

    // Peaks are linear gains. Slots 0 and 1 are the inputs, 2 and 3 the outputs; the view was
    // handed the addresses of slots 0 and 2, the first of each pair.
    void setPeaks (float in0, float in1, float out0, float out1)
    {
        processor.getAnalysisFeed().levels()[0].peak = in0;
        processor.getAnalysisFeed().levels()[1].peak = in1;
        processor.getAnalysisFeed().levels()[2].peak = out0;
        processor.getAnalysisFeed().levels()[3].peak = out1;
    }
};

float dB (float gain)
{
    return 20.0f * std::log10 (gain);
}

struct CurveCase
{
    const char* name;
    ClipMode mode;
    float clipDb, saturator;
    bool ceilingOn;
    float ceilingDb;
    // Takes the input in dB and returns the output in dB, not yet limited to the plot. yOf does
    // the limiting, so an expected -30 dB is looked for on the bottom edge.
    std::function<float (float)> expectedOutputDb;
};

TEST_F (TransferCurveViewTest, CurveFollowsTheClipFunctionOfTheCurrentSettings)
{
    const CurveCase cases[] {
        { "Hard Clip at -6 dB", ClipMode::hardClip, -6.0f, 25.0f, false, 0.0f,
          [] (float u) { return juce::jmin (u, -6.0f); } },
        { "Soft Clip Pro at 0 % saturator equals Hard Clip", ClipMode::softClipPro, -6.0f, 0.0f, false, 0.0f,
          [] (float u) { return juce::jmin (u, -6.0f); } },
        { "Soft Clip Classic at 0 dB", ClipMode::softClipClassic, 0.0f, 25.0f, false, 0.0f,
          [] (float u) { return dB (std::tanh (std::pow (10.0f, u / 20.0f))); } },
        { "ceiling at -3 dB over Hard Clip at 0 dB", ClipMode::hardClip, 0.0f, 25.0f, true, -3.0f,
          [] (float u) { return juce::jmin (u, -3.0f); } },
        { "clip level below the plot", ClipMode::hardClip, -30.0f, 25.0f, false, 0.0f,
          [] (float) { return -30.0f; } },
        { "Soft Clip Pro's knee is the chain's own", ClipMode::softClipPro, -9.0f, 60.0f, false, 0.0f,
          [] (float u) {
              // The expected value comes from the engine's own clip function, with levels turned
              // into gains on the way in and back into dB on the way out, so the picture is tied
              // to what the engine computes.
              const auto clipGain = std::pow (10.0f, -9.0f / 20.0f);
              return dB (ClipCurves::clipSample (std::pow (10.0f, u / 20.0f), ClipMode::softClipPro, clipGain,
                                                 60.0f));
          } },
    };
    const std::pair<int, int> sizes[] { { 408, 190 }, { 301, 157 } };
    // None of these equals a clip level in the table, which keeps the probed columns off the
    // dashed marker.
    const float inputs[] { -22.0f, -18.0f, -13.0f, -9.5f, -7.0f, -5.0f, -3.0f, -1.5f, -0.3f };

    for (const auto& [width, height] : sizes)
    {
        const PlotGeometry plot (width, height);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (width) + " x " + juce::String (height));
            setClip (c.mode, c.clipDb, c.saturator, c.ceilingOn, c.ceilingDb);
            const auto image = render (view, width, height);

            for (const auto u : inputs)
            {
                const auto column = (int) plot.xOf (u);
                const auto row = nearestRowInColumn (image, column, (int) plot.py - 1, (int) plot.bottom + 2,
                                                     juce::Colour (Palette::curve));
                // The search gives a best candidate even in a column without a curve, so its
                // colour is checked before its position means anything.
                EXPECT_LT (distance (image.getPixelAt (column, row), juce::Colour (Palette::curve)), 60)
                    << "no curve in the column of input " << u << " dB";
                // Half a pixel moves from the row's top to its centre. At 408 x 190 the tolerance
                // of 1.5 pixels is about 0.25 dB.
                EXPECT_NEAR ((float) row + 0.5f, plot.yOf (c.expectedOutputDb (u)), 1.5f) << "input " << u << " dB";
            }
        }
    }
}

TEST_F (TransferCurveViewTest, DashedMarkerStandsAtTheClipLevelWithItsLabel)
{
    EXPECT_EQ (TransferCurveView::formatClipLevel (-6.0f), "-6.0");
    EXPECT_EQ (TransferCurveView::formatClipLevel (-30.0f), "-30.0");
    EXPECT_EQ (TransferCurveView::formatClipLevel (-12.34f), "-12.3");

    const PlotGeometry plot (408, 190);
    for (const auto clipDb : { -6.0f, -30.0f })
    {
        SCOPED_TRACE ("clip level " + juce::String (clipDb) + " dB");
        setClip (ClipMode::hardClip, clipDb, 25.0f, false, 0.0f);
        const auto image = render (view, 408, 190);

        // Between the curve's knee and the bottom edge the marker's column alternates between dash and gap.
        const auto markerColumn = (int) plot.xOf (clipDb);
        const auto isDash = [] (juce::Colour c) { return c.getGreen() > 90; };
        // Starts at row 70, below the -6 dB curve at 53.5, and ends 4 rows above the bottom, clear
        // of the curve that a -30 dB clip level puts there.
        const juce::Rectangle<int> lowerPlot (markerColumn, 70, 1, (int) plot.bottom - 74);
        const auto dashRows = countPixels (image, lowerPlot, isDash);
        // With 86 rows examined, between 35 and 50 must be dashes, so neither a solid line nor a
        // sparse one passes.
        EXPECT_GT (dashRows, lowerPlot.getHeight() * 2 / 5);
        EXPECT_LT (dashRows, lowerPlot.getHeight() * 3 / 5);
        EXPECT_GT (runLength (image, markerColumn, 70, 0, 1, image.getPixelAt (markerColumn, 70), 1), 0);
        EXPECT_LE (runLength (image, markerColumn, (int) plot.bottom - 1, 0, -1,
                              image.getPixelAt (markerColumn, (int) plot.bottom - 1), 1),
                   3);

        EXPECT_EQ (countPixels (image, lowerPlot.translated (7, 0), isDash), 0);
        // At -30 dB the marker is clamped to column 36, the plot's left edge. Seven pixels further
        // left is the label strip, so that side is checked only for a marker inside the plot.
        if (clipDb > -24.0f)
        {
            EXPECT_EQ (countPixels (image, lowerPlot.translated (-7, 0), isDash), 0);
        }
    }

    setClip (ClipMode::hardClip, -6.0f, 25.0f, false, 0.0f);
    const auto image = render (view, 408, 190);
    // The label sits above the plot; the grid's top line grazes its last row.
    const juce::Rectangle<int> label ((int) plot.xOf (-6.0f) - 20, (int) plot.py - 12, 40, 12);
    EXPECT_TRUE (showsText (image, label, "-6.0", plainFont (10.0f), juce::Colour (Palette::accent),
                            juce::Colour (Palette::panel), juce::Justification::centred,
                            label.withTrimmedBottom (1)));
}

TEST_F (TransferCurveViewTest, LiveDotMarksTheLouderInputAndOutputPeaks)
{
    const PlotGeometry plot (408, 190);
    const auto red = juce::Colour (Palette::red);
    const auto isReddish = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 30; };
    setClip (ClipMode::hardClip, -3.0f, 25.0f, false, 0.0f);

    // Input -4.4 dB and output -10.5 dB: clear of the grid lines and the marker.
    setPeaks (0.1f, 0.6f, 0.3f, 0.01f);
    auto image = render (view, 408, 190);
    // The louder of each pair decides: input 0.6 and output 0.3 put the centre at column 324, row
    // 79.
    const juce::Point<int> centre ((int) plot.xOf (dB (0.6f)), (int) plot.yOf (dB (0.3f)));
    EXPECT_TRUE (pixelIs (image, centre.x, centre.y, red));
    // Four pixels out, the colour is still reddish but no longer full red; seven pixels out, the
    // dot has ended.
    EXPECT_TRUE (isReddish (image.getPixelAt (centre.x + 4, centre.y)));
    EXPECT_GT (distance (image.getPixelAt (centre.x + 4, centre.y), red), 60);
    EXPECT_FALSE (isReddish (image.getPixelAt (centre.x + 7, centre.y)));

    // An output above 0 dB pins the dot to the top edge.
    setPeaks (0.6f, 0.6f, 2.0f, 2.0f);
    image = render (view, 408, 190);
    EXPECT_TRUE (pixelIs (image, (int) plot.xOf (dB (0.6f)), (int) plot.py, red));

    // An input at or below the left end of the scale hides the dot, although the output of 0.5
    // would be well inside the plot.
    for (const auto quietInput : { 0.0f, juce::Decibels::decibelsToGain (-24.0f) })
    {
        setPeaks (quietInput, quietInput, 0.5f, 0.5f);
        image = render (view, 408, 190);
        EXPECT_EQ (countPixels (image, image.getBounds(), isReddish), 0) << "input peak " << quietInput;
    }
}
} // namespace
