#pragma once

#include <array>
#include <cstring>
#include <optional>

// The values a display last asked to be painted with. A display's timer
// hands it the values it would paint now and repaints only when one moved,
// so a still display costs nothing after its last frame. Compared by their
// bits: a NaN equals itself, and -0 differs from +0.
template <size_t numValues>
class ShownValues
{
public:
    using Values = std::array<float, numValues>;

    // True, remembering now, when now differs from what was last shown (or
    // nothing was).
    bool changeTo (const Values& now) noexcept
    {
        if (hasShown && std::memcmp (now.data(), shown.data(), sizeof (Values)) == 0)
            return false;

        shown = now;
        hasShown = true;
        return true;
    }

    // What was last shown, if anything was.
    std::optional<Values> lastShown() const noexcept
    {
        if (! hasShown)
            return std::nullopt;
        return shown;
    }

    // The next changeTo is true whatever it is given.
    void forget() noexcept { hasShown = false; }

private:
    Values shown {};
    bool hasShown = false;
};
