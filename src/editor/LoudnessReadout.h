#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

// One line of text with a loudness the audio thread publishes, such as
// "In -14.2 LUFS", or "In -- LUFS" while there is none (the value is not
// finite). The editor's timer calls refresh; the text is formatted and set
// only when the shown tenth of a LU changes, so a steady value neither
// builds strings nor repaints.
class LoudnessReadout : public juce::Label
{
public:
    LoudnessReadout (const std::atomic<float>& source, const juce::String& prefix);

    void refresh();

private:
    // Tenths of a LU, as shown; empty for the placeholder.
    static std::optional<int> tenthsOf (float lufs) noexcept;
    void show (std::optional<int> tenths);

    const std::atomic<float>& source;
    const juce::String prefix;
    std::optional<int> shownTenths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessReadout)
};
