#include "views/HistoryPlot.h"

#include "shared/Palette.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float fullFloorDb = -96.0f;
constexpr float halfFloorDb = -48.0f;
constexpr int framesPerColumn = 4;
constexpr int framesPerColumnFast = 1;
constexpr float gridLevelsDb[] { 0.0f, -6.0f };
constexpr float largestCachedScale = 4.0f;
} // namespace

HistoryPlot::HistoryPlot (const std::deque<HistoryFrame>& history, const juce::RangedAudioParameter& half,
                          const juce::RangedAudioParameter& fast)
    : frames (history), halfView (half), fastScroll (fast), scale (currentScale())
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

HistoryPlot::Scale HistoryPlot::currentScale() const noexcept
{
    return { halfView.getValue() > 0.5f ? halfFloorDb : fullFloorDb,
             fastScroll.getValue() > 0.5f ? framesPerColumnFast : framesPerColumn };
}

void HistoryPlot::show (size_t shownFrames, size_t newColumns, bool oldestChanged) noexcept
{
    // Frames dropped at the front change the picture only where the columns
    // reach back to them.
    const auto reachedTheOldest = columnsReachTheOldestFrame();
    shown = shownFrames;
    columnsToShift += newColumns;

    if (oldestChanged && (reachedTheOldest || columnsReachTheOldestFrame()))
        wholeImageStale = true;
}

bool HistoryPlot::columnsReachTheOldestFrame() const noexcept
{
    return shown < (size_t) (getWidth() + 1) * (size_t) scale.framesPerColumn;
}

void HistoryPlot::resized()
{
    wholeImageStale = true;
}

void HistoryPlot::paint (juce::Graphics& g)
{
    const auto scaleNow = currentScale();
    if (! (scaleNow == scale))
    {
        scale = scaleNow;
        wholeImageStale = true;
    }

    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto wholeScale = std::round (pixelScale);

    // At a fractional scale the columns do not fall on device pixels, so
    // nothing drawn can be moved by whole pixels: draw in place.
    if (! juce::exactlyEqual (pixelScale, wholeScale) || wholeScale < 1.0f || wholeScale > largestCachedScale || getWidth() <= 0
        || getHeight() <= 0)
    {
        drawColumns (g, 0, getWidth());
        columnsLastDrawn = getWidth();
        return;
    }

    const auto imageWidth = juce::roundToInt ((float) getWidth() * wholeScale);
    const auto imageHeight = juce::roundToInt ((float) getHeight() * wholeScale);
    if (! juce::exactlyEqual (imageScale, wholeScale) || image.getWidth() != imageWidth || image.getHeight() != imageHeight)
    {
        image = juce::Image (juce::Image::RGB, imageWidth, imageHeight, false, juce::SoftwareImageType());
        keptColumn.resize ((size_t) (imageHeight * juce::roundToInt (wholeScale)) * sizeof (juce::PixelARGB));
        imageScale = wholeScale;
        wholeImageStale = true;
    }

    if (columnsToShift >= (size_t) getWidth())
        wholeImageStale = true;

    columnsLastDrawn = 0;
    if (wholeImageStale)
    {
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (wholeScale));
        drawColumns (imageGraphics, 0, getWidth());
        columnsLastDrawn = getWidth();
    }
    else if (columnsToShift > 0)
    {
        const auto shift = juce::roundToInt ((float) columnsToShift * wholeScale);
        image.moveImageSection (0, 0, shift, 0, imageWidth - shift, imageHeight);

        // The newest old column lost its right-hand neighbour, so it is drawn
        // again with the new ones; so is the leftmost, where the grid lines
        // and the envelopes start. The renderer treats a pixel at the edge of
        // what it draws apart from the rest (the first pixel of a run, edges
        // beyond the clip pressed into the last pixel), so each strip is
        // drawn one column wider and that column's pixels are put back.
        const auto firstX = getWidth() - 1 - (int) columnsToShift;
        const auto keptX = firstX - 1;
        const auto keptWidth = juce::roundToInt (wholeScale);
        keepColumn (keptX * keptWidth, keptWidth, true);
        {
            juce::Graphics imageGraphics (image);
            imageGraphics.addTransform (juce::AffineTransform::scale (wholeScale));
            drawColumns (imageGraphics, keptX, getWidth());
        }
        keepColumn (keptX * keptWidth, keptWidth, false);

        if (getWidth() >= 2)
        {
            keepColumn (keptWidth, keptWidth, true);
            {
                juce::Graphics imageGraphics (image);
                imageGraphics.addTransform (juce::AffineTransform::scale (wholeScale));
                drawColumns (imageGraphics, 0, 2);
            }
            keepColumn (keptWidth, keptWidth, false);
        }
        columnsLastDrawn = getWidth() - firstX;
    }
    wholeImageStale = false;
    columnsToShift = 0;

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / wholeScale));
    g.drawImageAt (image, 0, 0);
}

void HistoryPlot::keepColumn (int deviceX, int deviceWidth, bool save)
{
    const juce::Image::BitmapData pixels (image, deviceX, 0, deviceWidth, image.getHeight(),
                                          save ? juce::Image::BitmapData::readOnly
                                               : juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) (deviceWidth * pixels.pixelStride);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* kept = keptColumn.data() + (size_t) y * rowBytes;
        if (save)
            std::memcpy (kept, pixels.getLinePointer (y), rowBytes);
        else
            std::memcpy (pixels.getLinePointer (y), kept, rowBytes);
    }
}

void HistoryPlot::drawColumns (juce::Graphics& g, int firstX, int endX)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (firstX, 0, endX - firstX, getHeight());

    g.setColour (juce::Colour (Palette::track));
    g.fillRect (getLocalBounds());

    // Levels are placed in the owner's coordinates, where the plot's top edge
    // is at top, and then moved up by top: exact, so the pixels are those the
    // owner would draw in place.
    const auto top = (float) getY();
    const auto bottom = (float) getBottom();
    const auto plotW = getWidth();
    const auto plotH = (float) getHeight();
    const auto floorLevelDb = scale.floorDb;
    const auto perColumn = scale.framesPerColumn;
    const auto yOf = [=] (float db) {
        const auto height = db <= floorLevelDb ? 0.0f
                                               : plotH * juce::jlimit (0.0f, 1.0f, (db - floorLevelDb) / (0.0f - floorLevelDb));
        return (bottom - height) - top;
    };

    g.setColour (juce::Colour (Palette::outline).withAlpha (0.5f));
    for (const auto level : gridLevelsDb)
    {
        const auto yg = yOf (level);
        g.drawLine (0.0f, yg, (float) plotW, yg, 0.6f);
    }

    // A pixel lies between the column at its left edge and its newer
    // neighbour; one more column each side keeps the envelope's ends (its
    // start at the newest column, its drop at the oldest) out of the strip
    // unless they are really there.
    input.clear();
    output.clear();
    const auto size = (int) shown;
    const auto firstColumn = juce::jmax (0, plotW - 1 - endX);
    const auto lastColumn = juce::jmin (plotW - 1, plotW - firstX);
    const auto baseline = bottom - top;
    float oldestColumnX = 0.0f;
    bool anyColumn = false;

    for (int k = firstColumn; k <= lastColumn; ++k)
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

        const auto x = (float) (plotW - 1 - k);
        if (! anyColumn)
        {
            input.startNewSubPath (x + 1.0f, baseline);
            output.startNewSubPath (x + 1.0f, baseline);
            anyColumn = true;
        }
        input.lineTo (x, yOf (inMax));
        output.lineTo (x, yOf (outMax));
        oldestColumnX = x;
    }

    if (! anyColumn)
        return;

    // Drop straight down at the oldest column so no level is drawn where there is no history.
    for (auto* path : { &input, &output })
    {
        path->lineTo (oldestColumnX, baseline);
        path->closeSubPath();
    }

    g.setColour (juce::Colour (Palette::red));
    g.fillPath (input);
    g.setColour (juce::Colour (Palette::nearWhite));
    g.fillPath (output);
}
