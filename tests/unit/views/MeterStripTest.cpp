#include "support/PixelProbe.h"
#include "shared/Palette.h"
#include "views/MeterStrip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace
{
using namespace PixelProbe;

float gainOf (float db)
{
    return juce::Decibels::decibelsToGain (db);
}

// Where the strip's bars lie for a given size: 6 px inset, a 34 px readout
// header, a 4 px gap, 32 px of title and margin at the foot, a 26 px scale
// column and 4 px margins either side of the two bars with 6 px between them.
struct BarGeometry
{
    BarGeometry (int stripWidth, int stripHeight)
        : top (44.0f), height ((float) (stripHeight - 82)), barWidth ((float) (stripWidth - 52) * 0.5f),
          leftColumn (36 + (int) (barWidth * 0.5f)), rightColumn (36 + (int) (barWidth * 1.5f + 6.0f))
    {
    }

    int rowOf (float db) const { return (int) (top + height * juce::jlimit (0.0f, 1.0f, (24.0f - db) / 120.0f)); }

    float top, height, barWidth;
    int leftColumn, rightColumn;
};

struct MeterStripTest : ::testing::Test
{
    std::array<ChannelLevels, 2> levels;
    MeterStrip strip { levels.data(), "Input" };

    void setPeaks (float leftDb, float rightDb)
    {
        levels[0].peak = gainOf (leftDb);
        levels[1].peak = gainOf (rightDb);
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            strip.timerCallback();
    }

    void click (int x, int y)
    {
        const juce::Point<float> position ((float) x, (float) y);
        const auto now = juce::Time::getCurrentTime();
        strip.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation,
                                           juce::MouseInputSource::defaultRotation,
                                           juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                           &strip, &strip, now, position, now, 1, false));
    }

    void setHeldValues (float value)
    {
        for (auto& channel : levels)
        {
            channel.heldPeak = value;
            channel.heldRms = value;
        }
    }
};

const auto track = juce::Colour (Palette::track);
const auto green = juce::Colour (Palette::green);
const auto amber = juce::Colour (Palette::amber);
const auto red = juce::Colour (Palette::red);
const auto bright = juce::Colour (Palette::textBright);

// Probe levels either side of the zone boundaries at 0 and -6 dB.
constexpr float probeLevelsDb[] { 23.0f, 12.0f, 3.0f, 1.0f, -1.0f, -5.0f, -7.0f, -30.0f };

struct ZoneCase
{
    float peakDb;
    juce::Colour atProbes[std::size (probeLevelsDb)];
    juce::Colour holdLine;
};

TEST_F (MeterStripTest, PeakZonesAndHoldLineFollowTheLevel)
{
    const ZoneCase cases[] {
        { -100.0f, { track, track, track, track, track, track, track, track }, bright },
        { -12.0f, { track, track, track, track, track, track, track, green }, bright },
        { -3.0f, { track, track, track, track, track, amber, green, green }, bright },
        { 6.0f, { track, track, red, red, amber, amber, green, green }, red },
        { 30.0f, { red, red, red, red, amber, amber, green, green }, red },
    };
    const std::pair<int, int> sizes[] { { 150, 498 }, { 97, 301 }, { 211, 640 } };

    for (const auto& [width, height] : sizes)
    {
        const BarGeometry bars (width, height);
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("peak " + juce::String (c.peakDb) + " dB at " + juce::String (width) + " x "
                          + juce::String (height));
            setPeaks (c.peakDb, -100.0f);
            MeterStrip fresh { levels.data(), "Input" };
            fresh.timerCallback(); // a new hold line starts at -100 dB, so it jumps to the level at once
            const auto image = render (fresh, width, height);

            for (size_t i = 0; i < std::size (probeLevelsDb); ++i)
            {
                SCOPED_TRACE ("probe at " + juce::String (probeLevelsDb[i]) + " dB");
                EXPECT_TRUE (pixelIs (image, bars.leftColumn, bars.rowOf (probeLevelsDb[i]), c.atProbes[i]));
                EXPECT_TRUE (pixelIs (image, bars.rightColumn, bars.rowOf (probeLevelsDb[i]), track));
            }

            // A line clamped to the bottom edge is half hidden under the title row.
            const auto holdRow = juce::jmin (bars.rowOf (c.peakDb), bars.rowOf (-96.0f) - 1);
            EXPECT_TRUE (pixelIs (image, bars.leftColumn, holdRow, c.holdLine));
        }
    }
}

// Contrast as WCAG 2 defines it for text, from 1 to 21.
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c) {
        const auto linear = [] (std::uint8_t value) {
            const auto v = value / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The "L" and "R" at the foot of the bars, on a lit bar, on the empty meter
// and with the bar's edge running through them: in each part of a label the
// strongest ink stands out from what lies under it by at least WCAG's 4.5:1
// for text. A louder block first leaves the hold line far above the labels.
TEST_F (MeterStripTest, ChannelLabelsReadOnTheLitBarAndOnTheEmptyMeter)
{
    constexpr int width = 150, height = 498;
    const BarGeometry bars (width, height);
    const auto barBottom = (int) (bars.top + bars.height);
    const auto labelTop = barBottom - 12;
    const auto edgeThroughLabelDb = 24.0f - 120.0f * (bars.height - 6.0f) / bars.height;

    for (const auto peakDb : { -30.0f, -120.0f, edgeThroughLabelDb })
    {
        SCOPED_TRACE ("peak " + juce::String (peakDb) + " dB");
        MeterStrip fresh { levels.data(), "Input" };
        setPeaks (-20.0f, -20.0f);
        fresh.timerCallback();
        setPeaks (peakDb, peakDb);
        fresh.timerCallback();
        const auto image = render (fresh, width, height);

        const auto litTop = peakDb > MeterStrip::scaleBottomDb ? bars.rowOf (peakDb) : barBottom;
        const auto leftBarX = 36;
        const auto rightBarX = 36 + (int) bars.barWidth + 6;

        for (const auto barX : { leftBarX, rightBarX })
        {
            const std::pair<int, int> parts[] { { labelTop, juce::jmin (litTop, barBottom) },
                                                { juce::jmax (litTop + 1, labelTop), barBottom } };
            for (const auto& [from, to] : parts)
            {
                if (from >= to)
                    continue;

                const auto under = from >= litTop ? green : track;
                double strongest = 1.0;
                for (int y = from; y < to; ++y)
                    for (int x = barX + 1; x < barX + (int) bars.barWidth - 1; ++x)
                        strongest = juce::jmax (strongest, contrastRatio (image.getPixelAt (x, y), under));

                EXPECT_GE (strongest, 4.5) << "rows " << from << " to " << to << " over "
                                           << (under == green ? "the lit bar" : "the empty meter") << " at x "
                                           << barX;
            }
        }
    }
}

TEST_F (MeterStripTest, HoldLineStaysThirtyFiveTicksThenFallsOneDecibelPerTickToTheFloor)
{
    setPeaks (6.0f, -20.0f);
    tick();
    const auto burstDb = strip.getPeakHoldDb (0);
    EXPECT_NEAR (burstDb, 6.0f, 1.0e-4f);
    EXPECT_NEAR (strip.getPeakHoldDb (1), -20.0f, 1.0e-4f);

    setPeaks (-100.0f, -100.0f);
    for (int t = 1; t <= 200; ++t)
    {
        tick();
        const auto expected = juce::jmax (burstDb - (float) juce::jmax (t - 35, 0), -96.0f);
        ASSERT_NEAR (strip.getPeakHoldDb (0), expected, 1.0e-3f) << "after silent tick " << t;

        if (t == 1)
        {
            // Held above 0 dB over an empty bar: the line alone is red.
            const BarGeometry bars (150, 498);
            const auto image = render (strip, 150, 498);
            EXPECT_TRUE (pixelIs (image, bars.leftColumn, bars.rowOf (burstDb), red));
            EXPECT_TRUE (pixelIs (image, bars.leftColumn, bars.rowOf (burstDb) + 4, track));
        }
    }
    EXPECT_EQ (strip.getPeakHoldDb (1), -96.0f);

    // A level that reaches the falling line takes it over at once.
    setPeaks (-40.0f, -100.0f);
    tick();
    EXPECT_NEAR (strip.getPeakHoldDb (0), -40.0f, 1.0e-4f);
    EXPECT_EQ (strip.getPeakHoldDb (1), -96.0f);
}

TEST_F (MeterStripTest, ReadoutsShowTheLargerHeldValueOfBothChannels)
{
    EXPECT_EQ (MeterStrip::formatReadout (0.0f), "-100.00");
    EXPECT_EQ (MeterStrip::formatReadout (1.0f), "0.00");
    EXPECT_EQ (MeterStrip::formatReadout (gainOf (-3.25f)), "-3.25");

    levels[0].heldPeak = gainOf (-6.0f);
    levels[1].heldPeak = gainOf (-3.25f);
    levels[0].heldRms = gainOf (-12.5f);
    const auto image = render (strip, 150, 498);

    const auto panel = juce::Colour (Palette::panel);
    const auto dim = juce::Colour (Palette::textDim);
    EXPECT_TRUE (showsText (image, { 6, 6, 58, 16 }, "Max Peak", plainFont (10.0f), dim, panel,
                            juce::Justification::centredLeft));
    EXPECT_TRUE (showsText (image, { 64, 6, 80, 16 }, "-3.25", plainFont (10.0f), bright, panel,
                            juce::Justification::centredRight));
    EXPECT_TRUE (showsText (image, { 6, 22, 58, 18 }, "Max RMS", plainFont (10.0f), dim, panel,
                            juce::Justification::centredLeft));
    EXPECT_TRUE (showsText (image, { 64, 22, 80, 18 }, "-12.50", plainFont (10.0f), bright, panel,
                            juce::Justification::centredRight));
    // The bottom hold lines and the "-96" label reach a pixel or two into the title row.
    EXPECT_TRUE (showsText (image, { 6, 460, 138, 16 }, "Input", boldFont (13.0f), bright, panel,
                            juce::Justification::centred, { 32, 461, 112, 15 }));
    EXPECT_TRUE (showsText (image, { 6, 38, 26, 12 }, "24", plainFont (9.0f), dim, panel,
                            juce::Justification::centredRight));
}

TEST_F (MeterStripTest, ClickOnAReadoutRowResetsAllFourHeldValues)
{
    const auto heldValuesAre = [this] (float value) {
        for (const auto& channel : levels)
            if (! juce::exactlyEqual (channel.heldPeak.load(), value)
                || ! juce::exactlyEqual (channel.heldRms.load(), value))
                return false;
        return true;
    };

    setHeldValues (0.5f);
    click (20, 10); // nothing painted yet, so there is no readout to hit
    EXPECT_TRUE (heldValuesAre (0.5f));

    render (strip, 150, 498);
    setPeaks (-6.0f, -6.0f);
    tick();

    const std::pair<int, int> elsewhere[] { { 60, 200 }, { 115, 300 }, { 20, 470 }, { 2, 2 }, { 75, 41 } };
    for (const auto& [x, y] : elsewhere)
    {
        click (x, y);
        EXPECT_TRUE (heldValuesAre (0.5f)) << "click at " << x << ", " << y;
    }

    const std::pair<int, int> readouts[] { { 20, 10 }, { 140, 21 }, { 100, 30 }, { 6, 39 } };
    for (const auto& [x, y] : readouts)
    {
        setHeldValues (0.5f);
        click (x, y);
        EXPECT_TRUE (heldValuesAre (0.0f)) << "click at " << x << ", " << y;
    }

    // The strip's own hold lines are not part of the reset.
    EXPECT_NEAR (strip.getPeakHoldDb (0), -6.0f, 1.0e-4f);
}
} // namespace
