/*
 * Draws the editor's linear sliders, text buttons and combo boxes as flat rounded shapes in
 * palette colours. The constructor registers the same colours with the framework by colour ID, for
 * the parts the base class still draws, while the drawing methods here read the file's constants
 * directly. A colour override on a single widget therefore doesn't reach the shapes drawn here.
 * The methods keep no state between calls.
 */
#include "editor/TarveloLookAndFeel.h"

#include "shared/Palette.h"

namespace
{
const juce::Colour background { Palette::background };
const juce::Colour panel { Palette::panel };
const juce::Colour track { Palette::track };
const juce::Colour outline { Palette::outline };
const juce::Colour textBright { Palette::textBright };
const juce::Colour textDim { Palette::textDim };
const juce::Colour accent { Palette::accent };
const juce::Colour thumb { Palette::thumb };

constexpr float trackThickness = 6.0f;
constexpr float trackCorner = 3.0f;
// Length runs along the slider's travel and breadth across it, so one pair of sizes serves both
// orientations.
constexpr float thumbLength = 10.0f;
constexpr float thumbMaxBreadth = 26.0f;
constexpr float thumbCorner = 2.0f;
constexpr float buttonCorner = 3.0f;

juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}

void drawThumb (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (thumb);
    g.fillRoundedRectangle (area, thumbCorner);
    g.setColour (outline);
    g.drawRoundedRectangle (area, thumbCorner, 1.0f);
}
} // namespace

TarveloLookAndFeel::TarveloLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::Slider::trackColourId, track);
    setColour (juce::Slider::thumbColourId, thumb);
    setColour (juce::Label::textColourId, textBright);
    setColour (juce::ComboBox::backgroundColourId, track);
    setColour (juce::ComboBox::textColourId, textBright);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, textBright);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.3f));
    setColour (juce::TextButton::buttonColourId, track);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, textDim);
    setColour (juce::TextButton::textColourOnId, background);
}

void TarveloLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Half a pixel in on each side keeps the 1 px outline whole: on a button 80 px wide the path
    // runs from 0.5 to 79.5 and the stroke covers 0 to 80.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    const bool on = button.getToggleState();

    // An on button keeps its accent fill under the mouse; only off buttons light up.
    auto fill = track;
    if (on)
        fill = accent;
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        fill = track.brighter (0.15f);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, buttonCorner);
    g.setColour (on ? accent.darker (0.3f) : outline);
    g.drawRoundedRectangle (bounds, buttonCorner, 1.0f);
}

juce::Font TarveloLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return plainFont (12.0f);
}

void TarveloLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Follows the same toggle state as the fill, so the text takes the background colour exactly
    // when the accent lies behind it.
    g.setColour (button.getToggleState() ? background : textDim);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (2),
                      juce::Justification::centred, 1, 0.0f);
}

void TarveloLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                       int, int, int, int, juce::ComboBox&)
{
    // The same half-pixel inset as the buttons', built from the size; the clamp keeps a zero-sized
    // box from getting a negative width or height.
    const juce::Rectangle<float> bounds (0.5f, 0.5f, (float) juce::jmax (width - 1, 0),
                                         (float) juce::jmax (height - 1, 0));
    g.setColour (track);
    g.fillRoundedRectangle (bounds, buttonCorner);
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, buttonCorner, 1.0f);

    // The arrow is centred in the last 18 px, or in the whole box if that is narrower: at width
    // 100 the right edge is 99.5 and the arrow's centre 90.5.
    const auto arrowZone = juce::jmin (bounds.getWidth(), 18.0f);
    const auto ax = bounds.getRight() - arrowZone * 0.5f;
    const auto ay = 0.5f + bounds.getHeight() * 0.5f;

    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, ay - 2.5f, ax + 4.0f, ay - 2.5f, ax, ay + 3.5f);
    g.setColour (textDim);
    g.fillPath (arrow);
}

juce::Font TarveloLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return plainFont (13.0f);
}

juce::Font TarveloLookAndFeel::getLabelFont (juce::Label&)
{
    return plainFont (12.0f);
}

void TarveloLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool vertical = style == juce::Slider::LinearVertical;

    // Every other style goes to the base class, because the code below draws a single thumb at
    // sliderPos and ignores the min and max positions.
    if (! vertical && style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    const auto cx = fx + fw / 2.0f;
    const auto cy = fy + fh / 2.0f;
    const auto valueColour = accent.withAlpha (0.55f);

    if (vertical)
    {
        const auto trackX = fx + (fw - trackThickness) / 2.0f;
        g.setColour (track);
        g.fillRoundedRectangle (trackX, fy, trackThickness, fh, trackCorner);

        // Gains are bipolar around 0 dB, so the bar grows from the middle.
        g.setColour (valueColour);
        // sliderPos is a pixel coordinate, so the bar starts at the smaller y. With the centre at
        // 100, position 60 gives top 60 and height 40, and position 130 gives top 100 and height
        // 30.
        g.fillRoundedRectangle (trackX, juce::jmin (cy, sliderPos), trackThickness, std::abs (sliderPos - cy),
                                trackCorner);

        // A slider narrower than 26 px gets a thumb of its own width, so that it doesn't spill
        // over the sides.
        const auto thumbWidth = juce::jmin (fw, thumbMaxBreadth);
        drawThumb (g, { cx - thumbWidth / 2.0f, sliderPos - thumbLength / 2.0f, thumbWidth, thumbLength });
        return;
    }

    const auto trackY = fy + (fh - trackThickness) / 2.0f;
    g.setColour (track);
    g.fillRoundedRectangle (fx, trackY, fw, trackThickness, trackCorner);

    g.setColour (valueColour);
    // Grows from the left end: with fx at 10, position 70 gives a 60 px bar. A position left of
    // the track gives width 0, not a negative one.
    g.fillRoundedRectangle (juce::jmin (sliderPos, fx), trackY, juce::jmax (sliderPos - fx, 0.0f), trackThickness,
                            trackCorner);

    const auto thumbHeight = juce::jmin (fh, thumbMaxBreadth);
    drawThumb (g, { sliderPos - thumbLength / 2.0f, cy - thumbHeight / 2.0f, thumbLength, thumbHeight });
}
