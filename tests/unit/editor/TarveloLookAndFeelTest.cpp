/*
 * Draws buttons, sliders and combo boxes into small images and compares single pixels, runs and
 * counts with palette colours. The fixture owns the look, and its paint helper lends it to a
 * component for one render, so a test sets the component's state first and then reads the returned
 * image. The first button test calls the drawing method itself, and the last test compares whole
 * images with those of the stock JUCE look.
 */
#include "editor/TarveloLookAndFeel.h"
#include "support/PixelProbe.h"
#include "shared/Palette.h"

namespace
{
using namespace PixelProbe;

const auto track = juce::Colour (Palette::track);
const auto accent = juce::Colour (Palette::accent);
const auto outline = juce::Colour (Palette::outline);
const auto thumb = juce::Colour (Palette::thumb);
// Derived by the same blend as the expected drawing, the accent at 55 % over the track, so a
// palette change moves the expectation along with it.
const auto valueBar = track.overlaidWith (accent.withAlpha (0.55f));

struct TarveloLookAndFeelTest : ::testing::Test
{
    TarveloLookAndFeel lookAndFeel;

    template <typename ComponentType>
    juce::Image paintWithLookAndFeel (ComponentType& component, int width, int height)
    {
        component.setLookAndFeel (&lookAndFeel);
        auto image = render (component, width, height);
        // A component keeps a pointer to its look, so it is detached before returning. That also
        // lets one component be painted several times.
        component.setLookAndFeel (nullptr);
        return image;
    }
};

struct ButtonCase
{
    bool on, highlighted, pressed;
    // Expected ARGB values at the centre and on the border.
    juce::uint32 fill, edge;
};

TEST_F (TarveloLookAndFeelTest, ButtonBackgroundShowsToggleStateAndHoverOnlyWhenOff)
{
    // An on button expects the same fill with or without hover and press. An off button expects
    // one lighter fill for either flag, and its edge does not change.
    const ButtonCase cases[] {
        { true, false, false, Palette::accent, 0xFF4899BA },
        { true, true, true, Palette::accent, 0xFF4899BA },
        { false, false, false, Palette::track, Palette::outline },
        { false, true, false, 0xFF2D353D, Palette::outline },
        { false, false, true, 0xFF2D353D, Palette::outline },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("on ") + (c.on ? "yes" : "no") + ", highlighted " + (c.highlighted ? "yes" : "no")
                      + ", pressed " + (c.pressed ? "yes" : "no"));
        juce::TextButton button ("Learn");
        button.setBounds (0, 0, 70, 26);
        button.setToggleState (c.on, juce::dontSendNotification);

        auto image = blankImage (70, 26);
        juce::Graphics g (image);
        // Called directly so that the two flags can be given without a mouse. No row expects pink,
        // so the background colour passed in must not reach the sampled pixels.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::hotpink, c.highlighted, c.pressed);

        EXPECT_TRUE (pixelIs (image, 35, 13, juce::Colour (c.fill)));
        // The middles of the four sides: the last column of a 70 x 26 image is 69 and its last row
        // 25.
        for (const auto& [x, y] : { std::pair { 35, 0 }, { 35, 25 }, { 0, 13 }, { 69, 13 } })
            EXPECT_TRUE (pixelIs (image, x, y, juce::Colour (c.edge)));
    }
}

TEST_F (TarveloLookAndFeelTest, ButtonTextIsDarkOnAnOnButtonAndDimOnAnOffOne)
{
    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        juce::TextButton button ("Learn");
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = paintWithLookAndFeel (button, 70, 26);

        const auto textColour = juce::Colour (on ? Palette::background : Palette::textDim);
        const auto fill = on ? accent : track;
        // Leaves out 3 pixels on each side, so the border is not counted as ink.
        const juce::Rectangle<int> inside (3, 3, 64, 20);
        const auto isInk = [&] (juce::Colour c) { return distance (c, fill) > 20; };
        EXPECT_GT (countPixels (image, inside, [&] (juce::Colour c) { return distance (c, textColour) <= 16; }), 0);

        // Ink only ever blends the fill toward the text colour.
        const auto wrongWay = [&] (juce::Colour c) { return isInk (c) && (c.getPerceivedBrightness() < fill.getPerceivedBrightness()) != on; };
        // On an on button ink must be darker than the fill, on an off one it must not be;
        // comparing with the state picks out the pixels that break this.
        EXPECT_EQ (countPixels (image, inside, wrongWay), 0);

        // The text is centred.
        int left = 70, right = 0;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (isInk (image.getPixelAt (x, y)))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        // Half of the 70 pixel width, give or take 2. Without any ink the starting values 70 and 0
        // would also average 35, so the count of text-coloured pixels above is what shows that
        // text was drawn.
        EXPECT_NEAR ((left + right) * 0.5, 35.0, 2.0);
    }

    // A disabled button looks like an enabled one.
    juce::TextButton apply ("Apply New Output Gain");
    const auto enabled = paintWithLookAndFeel (apply, 170, 26);
    apply.setEnabled (false);
    const auto disabled = paintWithLookAndFeel (apply, 170, 26);
    EXPECT_EQ (countDifferences (enabled, disabled), 0);
}

struct FaderCase
{
    const char* name;
    double value;
    // Colours expected at rows 120 and 340, on either side of the middle row 229 of a 458 pixel
    // fader.
    juce::Colour upperHalf, lowerHalf;
};

TEST_F (TarveloLookAndFeelTest, VerticalFaderBarGrowsFromTheMiddleOfTheTrack)
{
    const FaderCase cases[] {
        { "middle", 0.0, track, track },
        { "top", 24.0, valueBar, track },
        { "bottom", -24.0, track, valueBar },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        fader.setRange (-24.0, 24.0);
        fader.setValue (c.value, juce::dontSendNotification);
        const auto image = paintWithLookAndFeel (fader, 47, 458);

        // The 6 px track is centred in the 47 px column.
        EXPECT_TRUE (pixelIs (image, 22, 120, c.upperHalf));
        // The track spans 20.5 to 26.5, so columns 22 to 24 are wholly covered and column 19 lies
        // outside it.
        EXPECT_TRUE (pixelIs (image, 24, 120, c.upperHalf));
        EXPECT_TRUE (pixelIs (image, 23, 340, c.lowerHalf));
        EXPECT_TRUE (pixelIs (image, 19, 120, juce::Colours::transparentBlack));
    }

    // Thumb as wide as 26 px at most, centred on the fader, 10 px high.
    const std::pair<int, int> widths[] { { 47, 26 }, { 20, 20 } };
    for (const auto& [faderWidth, thumbWidth] : widths)
    {
        SCOPED_TRACE ("fader width " + juce::String (faderWidth));
        juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        fader.setRange (-24.0, 24.0);
        fader.setValue (0.0, juce::dontSendNotification);
        const auto image = paintWithLookAndFeel (fader, faderWidth, 458);

        // Pixels wholly inside the 1 px outline, which is centred on the thumb's edge.
        const auto thumbLeft = (float) faderWidth / 2.0f - (float) thumbWidth / 2.0f;
        // For width 47 the thumb starts at 10.5, so whole pixels run from 11 up to but not
        // including 36, a run of 25. For width 20 it starts at 0 and they run from 1 up to 19, a
        // run of 18.
        const auto firstInside = (int) std::ceil (thumbLeft + 0.5f);
        const auto endInside = (int) std::floor (thumbLeft + (float) thumbWidth - 0.5f);
        EXPECT_EQ (runLength (image, firstInside, 229, 1, 0, thumb), endInside - firstInside);
        EXPECT_FALSE (pixelIs (image, firstInside - 1, 229, thumb));
        // The thumb covers rows 224 to 234; half a pixel of outline at both ends leaves rows 225
        // to 232.
        EXPECT_EQ (runLength (image, faderWidth / 2, 225, 0, 1, thumb), 8);
    }
}

TEST_F (TarveloLookAndFeelTest, HorizontalSliderBarGrowsFromTheLeftEnd)
{
    for (const auto& [value, barColour] : { std::pair { 0.0, track }, { 50.0, valueBar }, { 100.0, valueBar } })
    {
        SCOPED_TRACE ("value " + juce::String (value));
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange (0.0, 100.0);
        slider.setValue (value, juce::dontSendNotification);
        const auto image = paintWithLookAndFeel (slider, 368, 22);

        EXPECT_TRUE (pixelIs (image, 60, 11, barColour));
        // Column 300 of 368 lies beyond the halfway point, so the bar reaches it at 100 but not at
        // 50.
        EXPECT_TRUE (pixelIs (image, 300, 11, value > 90.0 ? valueBar : track));
        EXPECT_TRUE (pixelIs (image, 60, 7, juce::Colours::transparentBlack));
    }
}

TEST_F (TarveloLookAndFeelTest, ComboBoxArrowSitsInTheRightEighteenPixels)
{
    const auto dim = juce::Colour (Palette::textDim);

    // Corners (w - 13.5, 9.5), (w - 5.5, 9.5), (w - 9.5, 15.5) for a box 24 high.
    for (const auto width : { 19, 24, 120, 368 })
    {
        SCOPED_TRACE ("width " + juce::String (width));
        juce::ComboBox box;
        const auto image = paintWithLookAndFeel (box, width, 24);

        // Offsets count from the right edge, so the same probes serve every width. At the
        // narrowest, 19, the leftmost outside probe still lands on column 4, clear of the border.
        for (const auto& [dx, y] : { std::pair { -12, 10 }, { -10, 10 }, { -8, 10 }, { -10, 12 } })
            EXPECT_TRUE (pixelIs (image, width + dx, y, dim)) << "inside at " << dx << ", " << y;
        // The probe at (-13, 13) is inside the arrow's bounding box but left of its slanting side,
        // which tells a triangle from a rectangle.
        for (const auto& [dx, y] : { std::pair { -15, 10 }, { -5, 10 }, { -10, 8 }, { -10, 16 }, { -13, 13 } })
            EXPECT_TRUE (pixelIs (image, width + dx, y, track)) << "outside at " << dx << ", " << y;

        EXPECT_TRUE (pixelIs (image, width / 2, 0, outline));
        EXPECT_TRUE (pixelIs (image, width - 1, 12, outline));
    }

    juce::ComboBox tiny;
    // Narrower than the arrow's own area: nothing is compared, the painting just has to get
    // through.
    paintWithLookAndFeel (tiny, 6, 5);
}

TEST_F (TarveloLookAndFeelTest, OtherSliderStylesAreTheBaseClassDrawing)
{
    const juce::Slider::SliderStyle styles[] { juce::Slider::LinearBar, juce::Slider::LinearBarVertical,
                                               juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical };

    for (const auto style : styles)
    {
        SCOPED_TRACE ("style " + juce::String ((int) style));
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 10.0);
        if (slider.isTwoValue() || slider.isThreeValue())
            slider.setMinAndMaxValues (2.0, 8.0, juce::dontSendNotification);
        // A three-value slider limits its value to the span between its minimum and maximum, so
        // those are set first: 4 then lies within 2 to 8.
        if (! slider.isTwoValue())
            slider.setValue (4.0, juce::dontSendNotification);

        // Colours on the slider itself, so both looks draw from the same ones.
        for (const auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId,
                               juce::Slider::thumbColourId, juce::Slider::textBoxOutlineColourId })
            slider.setColour (id, juce::Colour (0xFF000000u | (juce::uint32) (0x203040 * (id & 0xF))));

        juce::LookAndFeel_V4 base;
        slider.setLookAndFeel (&base);
        const auto expected = render (slider, 120, 60);
        // The stock look is declared after the slider and destroyed before it, so the slider must
        // let go of it here.
        slider.setLookAndFeel (nullptr);
        const auto actual = paintWithLookAndFeel (slider, 120, 60);

        EXPECT_EQ (countDifferences (actual, expected), 0);
        // Two blank images would also be equal, so something must have been drawn.
        EXPECT_GT (countPixels (actual, actual.getBounds(), [] (juce::Colour c) { return ! c.isTransparent(); }), 0);
    }
}
} // namespace
