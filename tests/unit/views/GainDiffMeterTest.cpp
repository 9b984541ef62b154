/*
 * Drives a gain reduction meter with chosen decibel values and checks the rendered pixels: two
 * horizontal bars, a label and a numeric readout. Values go in through two atomics that the meter
 * reads by pointer, then one tick by hand and an off-screen render produce the image each test
 * probes. Expected positions are worked out from the meter's width and height, so a layout change
 * in the view must be matched here.
 */
#include "support/PixelProbe.h"
#include "shared/Palette.h"
#include "views/GainDiffMeter.h"

namespace
{
using namespace PixelProbe;

struct GainDiffMeterTest : ::testing::Test
{
    // Declared before the meter, which is given their addresses, so they are built first and
    // destroyed last.
    std::atomic<float> peakReduction { 0.0f };
    std::atomic<float> rmsReduction { 0.0f };
    GainDiffMeter meter { &peakReduction, &rmsReduction };

    juce::Image show (float peakDb, float rmsDb, int width = 408, int height = 28)
    {
        peakReduction = peakDb;
        rmsReduction = rmsDb;
        // Ticking after both stores lets the meter take up the new pair without waiting for its
        // own timer.
        meter.timerCallback();
        return render (meter, width, height);
    }
};

struct BarCase
{
    float peakDb, rmsDb;
    int width, height;
};

// Bars start at x = 120 (6 inset, 110 label, 4 margin) and span width - 190;
// the top bar starts at y = 10 and the bottom bar 4 px below it.
TEST_F (GainDiffMeterTest, BarsFillTheirShareOfTwentyFourDecibels)
{
    // Covers empty bars, each bar the longer one, values at and beyond the 24 dB full scale, and
    // an odd size with fractional bar heights.
    const BarCase cases[] { { 0.0f, 0.0f, 408, 28 }, { 6.0f, 12.0f, 408, 28 }, { 12.0f, 6.0f, 408, 28 }, { 30.0f, 24.0f, 408, 28 }, { 6.0f, 3.0f, 301, 33 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peakDb) + " / " + juce::String (c.rmsDb) + " dB at " + juce::String (c.width)
                      + " x " + juce::String (c.height));
        const auto image = show (c.peakDb, c.rmsDb, c.width, c.height);

        const auto barWidth = (float) (c.width - 190);
        const auto barHeight = ((float) c.height - 24.0f) * 0.5f;
        const auto topRow = 10;
        // Rounded up to land on a row wholly inside the bottom bar: height 33 gives bars of 4.5
        // px, a bottom bar from 18.5, and so row 19.
        const auto bottomRow = (int) std::ceil (10.0f + barHeight + 4.0f);

        // The cast drops a partly covered last column: 6 dB at width 408 is 218 * 0.25 = 54.5, so
        // 54 full pixels.
        const auto filled = [&] (float db) { return (int) (barWidth * juce::jlimit (0.0f, 1.0f, db / 24.0f)); };
        EXPECT_EQ (runLength (image, 120, topRow, 1, 0, juce::Colour (Palette::green)), filled (c.peakDb));
        EXPECT_EQ (runLength (image, 120, bottomRow, 1, 0, juce::Colour (Palette::red)), filled (c.rmsDb));

        // The rest of each bar is its track.
        const auto trackX = 120 + (int) barWidth - 1;
        // At 24 dB or more the fill reaches the last column, leaving no track to probe.
        if (c.peakDb < 24.0f)
        {
            EXPECT_TRUE (pixelIs (image, trackX, topRow, juce::Colour (Palette::track)));
        }
        if (c.rmsDb < 24.0f)
        {
            EXPECT_TRUE (pixelIs (image, trackX, bottomRow, juce::Colour (Palette::track)));
        }
        EXPECT_TRUE (pixelIs (image, 200, topRow - 1, juce::Colour (Palette::panel)));
    }
}

TEST_F (GainDiffMeterTest, ReadoutShowsTheLargerReductionWithOneDecimal)
{
    EXPECT_EQ (GainDiffMeter::formatReadout (2.5f, 4.0f), "4.0 dB");
    EXPECT_EQ (GainDiffMeter::formatReadout (0.0f, 0.0f), "0.0 dB");
    // The readout is not capped at 24 dB as the bars are.
    EXPECT_EQ (GainDiffMeter::formatReadout (30.0f, 24.0f), "30.0 dB");
    EXPECT_EQ (GainDiffMeter::formatReadout (3.24f, 1.0f), "3.2 dB");

    const auto image = show (2.5f, 4.0f);
    EXPECT_TRUE (showsText (image, { 342, 4, 60, 20 }, "4.0 dB", plainFont (11.0f), juce::Colour (Palette::textBright),
                            juce::Colour (Palette::panel), juce::Justification::centredRight));
    EXPECT_TRUE (showsText (image, { 6, 4, 110, 20 }, "Gain Diff (Clip)", boldFont (11.0f),
                            juce::Colour (Palette::textDim), juce::Colour (Palette::panel),
                            juce::Justification::centredLeft));
}

TEST_F (GainDiffMeterTest, LowMeterDrawsNoBarsButKeepsItsTexts)
{
    // At height 20 the bar height formula gives (20 - 24) / 2 = -2, so there is no room for bars.
    const auto image = show (12.0f, 12.0f, 408, 20);
    const auto isBarColour = [] (juce::Colour c) {
        return distance (c, juce::Colour (Palette::green)) < 40 || distance (c, juce::Colour (Palette::red)) < 40
               || c == juce::Colour (Palette::track);
    };
    EXPECT_EQ (countPixels (image, image.getBounds(), isBarColour), 0);
    EXPECT_TRUE (showsText (image, { 342, 4, 60, 12 }, "12.0 dB", plainFont (11.0f), juce::Colour (Palette::textBright),
                            juce::Colour (Palette::panel), juce::Justification::centredRight));
    EXPECT_TRUE (showsText (image, { 6, 4, 110, 12 }, "Gain Diff (Clip)", boldFont (11.0f),
                            juce::Colour (Palette::textDim), juce::Colour (Palette::panel),
                            juce::Justification::centredLeft));
}
} // namespace
