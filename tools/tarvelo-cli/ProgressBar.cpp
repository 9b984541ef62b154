/*
 * Turns a fraction of finished work into a single redrawn terminal line with a time estimate. The
 * update method decides whether the bar is due and draw prints it, both timing from construction,
 * while finish wipes the line.
 */
#include "tarvelo-cli/ProgressBar.h"

#include <juce_core/juce_core.h>

namespace
{
constexpr int barWidth = 40;
constexpr double redrawIntervalMs = 100.0;
}

ProgressBar::ProgressBar (std::FILE* s, bool e)
    : stream (s), enabled (e), startMs (juce::Time::getMillisecondCounterHiRes())
{
}

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = (nowMs - startMs) / 1000.0;

    if (! visible)
    {
        // Shown once the whole job looks like taking more than two seconds.
        const auto projected = fraction > 0.0 ? elapsed / fraction : 0.0;

        // The projection counts only after a quarter second: at 0.5 s a fraction of 0.1 projects 5
        // s and shows the bar, while 0.5 projects 1 s and does not.
        if (! (elapsed >= 2.0 || (elapsed >= 0.25 && projected > 2.0)))
            return;

        visible = true;
    }

    if (nowMs - lastDrawMs < redrawIntervalMs && fraction < 1.0)
        return;

    lastDrawMs = nowMs;
    draw (juce::jlimit (0.0, 1.0, fraction), elapsed);
}

void ProgressBar::draw (double fraction, double elapsedSeconds)
{
    const auto filled = juce::roundToInt (fraction * barWidth);
    // Assumes the average speed so far holds: 6 s at a fraction of 0.25 leaves 6 * 0.75 / 0.25 =
    // 18 s.
    const auto remaining = fraction > 0.0 ? juce::roundToInt (elapsedSeconds * (1.0 - fraction) / fraction) : 0;

    std::fprintf (stream, "\r[%s%s] %3d%%  %d:%02d left ",
                  juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString ("-", barWidth - filled).toRawUTF8(),
                  juce::roundToInt (fraction * 100.0), remaining / 60, remaining % 60);
    std::fflush (stream);
}

void ProgressBar::finish()
{
    if (! visible)
        return;

    // Clears the line, so whatever comes next starts on a clean one.
    std::fprintf (stream, "\r\033[K");
    std::fflush (stream);
    visible = false;
}
