#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <vector>

#include "shared/HistoryFrame.h"

// The plot of the waveform history: one column per group of frames, newest
// at the right edge, the input envelope in red under the output envelope in
// near-white, on the plot's own track with two grid lines. It paints every
// pixel of its bounds, so nothing behind it is painted.
//
// At a whole-number pixel scale the plot keeps what it drew in an image of
// its size in device pixels: when the history moves on by some columns the
// image is shifted by as many columns and only the new ones are drawn (a
// column's pixels depend only on it and its newer neighbour). Anything else
// (other switches, size or scale, frames dropped within view) draws it whole.
class HistoryPlot : public juce::Component
{
public:
    struct Scale
    {
        float floorDb;       // drawn as nothing at or below
        int framesPerColumn; // 4, or 1 when scrolling fast

        bool operator== (const Scale& other) const noexcept
        {
            return juce::exactlyEqual (floorDb, other.floorDb) && framesPerColumn == other.framesPerColumn;
        }
    };

    // frames is the owner's history, oldest first; it and the two switches
    // (Half View, Fast Scroll), read whenever the plot paints, must outlive it.
    HistoryPlot (const std::deque<HistoryFrame>& frames, const juce::RangedAudioParameter& halfView,
                 const juce::RangedAudioParameter& fastScroll);

    // The scale the switches ask for now.
    Scale currentScale() const noexcept;

    // The plot now shows the oldest shownFrames of the history, newColumns
    // more than before; oldestChanged says frames were dropped at the front.
    void show (size_t shownFrames, size_t newColumns, bool oldestChanged) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

    // How many columns the last paint drew (the whole width, or only the new ones).
    int getColumnsLastDrawn() const noexcept { return columnsLastDrawn; }

private:
    // Draws the pixel columns [firstX, endX) of the plot: the track, the grid
    // lines and both envelopes, clipped there.
    void drawColumns (juce::Graphics&, int firstX, int endX);
    // Copies some device-pixel columns of the image aside, or back.
    void keepColumn (int deviceX, int deviceWidth, bool save);
    bool columnsReachTheOldestFrame() const noexcept;

    const std::deque<HistoryFrame>& frames;
    const juce::RangedAudioParameter& halfView;
    const juce::RangedAudioParameter& fastScroll;
    size_t shown = 0;
    Scale scale; // the one the picture was drawn at

    juce::Image image;           // the plot in device pixels
    float imageScale = 0.0f;     // device pixels per plot pixel of image, 0 when none
    bool wholeImageStale = true; // redraw every column at the next paint
    size_t columnsToShift = 0;   // new columns since the image was last drawn
    int columnsLastDrawn = 0;
    std::vector<uint8_t> keptColumn;
    juce::Path input, output; // kept so their storage is reused from frame to frame

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryPlot)
};
