#include "editor/LoudnessReadout.h"

#include <cmath>

// Shows the value of the moment at once, so an editor opened while audio
// plays has no empty line until its first tick.
LoudnessReadout::LoudnessReadout (const std::atomic<float>& sourceToShow, const juce::String& prefixText)
    : source (sourceToShow),
      prefix (prefixText),
      shownTenths (tenthsOf (source.load (std::memory_order_relaxed)))
{
    show (shownTenths);
}

void LoudnessReadout::refresh()
{
    const auto tenths = tenthsOf (source.load (std::memory_order_relaxed));

    if (tenths == shownTenths)
        return;

    shownTenths = tenths;
    show (tenths);
}

// Rounded once, here, so that the comparison and the text agree. Real
// loudness stays within a few hundred LU of zero; the clamp only keeps a
// wild value from overflowing the integer.
std::optional<int> LoudnessReadout::tenthsOf (float lufs) noexcept
{
    if (! std::isfinite (lufs))
        return std::nullopt;

    return juce::roundToInt (juce::jlimit (-9999.9f, 9999.9f, lufs) * 10.0f);
}

void LoudnessReadout::show (std::optional<int> tenths)
{
    setText (tenths ? prefix + " " + juce::String (*tenths / 10.0, 1) + " LUFS" : prefix + " -- LUFS",
             juce::dontSendNotification);
}
