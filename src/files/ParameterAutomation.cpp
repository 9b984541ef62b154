/*
 * Parses each automation text into a lane of timed, normalised points and, as time advances, sends
 * each lane's value to its parameter. add() checks and stores a lane; applyAt() then asks
 * Lane::valueAt() for the value and passes it on when it differs from the last one sent. Lanes
 * keep plain pointers to the processor's parameters, so the processor must stay alive as long as
 * applyAt() is called.
 */
#include "files/ParameterAutomation.h"

#include "files/ParameterAssignment.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Result fail (const juce::String& text, const juce::String& why)
{
    return juce::Result::fail ("--automate " + text + ": " + why);
}

// Digits and a single point rule out signs and exponents, so a time cannot be negative; "5", ".5"
// and "5." pass.
bool parseSeconds (const juce::String& text, double& seconds)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.')
        || trimmed == ".")
        return false;

    seconds = trimmed.getDoubleValue();
    return std::isfinite (seconds);
}
} // namespace

juce::Result ParameterAutomation::add (juce::AudioProcessor& processor, const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');

    if (equals <= 0)
        return juce::Result::fail ("--automate takes ID=TIME:VALUE[,TIME:VALUE...], not \"" + text + "\"");

    const auto identifier = text.substring (0, equals).trim();
    juce::RangedAudioParameter* parameter = nullptr;

    if (auto found = ParameterAssignment::lookUp (processor, identifier, parameter); found.failed())
        return fail (text, found.getErrorMessage());

    // Compared by pointer, so naming a parameter once by id and once by name is still caught.
    if (std::any_of (lanes.begin(), lanes.end(), [parameter] (const Lane& lane) { return lane.parameter == parameter; }))
        return fail (text, identifier + " is automated twice; give all its points in one --automate");

    Lane lane { parameter, dynamic_cast<juce::AudioParameterFloat*> (parameter) == nullptr, {} };

    // The text is split at every comma, so a choice whose own text holds one has to be given by
    // index.
    for (const auto& point : juce::StringArray::fromTokens (text.substring (equals + 1), ",", {}))
    {
        const auto colon = point.indexOfChar (':');
        double seconds = 0.0;
        auto normalised = 0.0f;

        if (colon < 0 || ! parseSeconds (point.substring (0, colon), seconds))
            return fail (text, "each point is TIME:VALUE with the time in seconds, not \"" + point + "\"");

        // Equal times are refused too: valueAt() divides by the gap between neighbours, and its
        // binary search needs sorted points.
        if (! lane.points.empty() && seconds <= lane.points.back().seconds)
            return fail (text, "the times must increase from point to point (" + point.substring (0, colon).trim()
                                   + " s comes after " + juce::String (lane.points.back().seconds) + " s)");

        if (auto parsed = ParameterAssignment::parseValue (*parameter, point.substring (colon + 1), normalised); parsed.failed())
            return fail (text, parsed.getErrorMessage());

        lane.points.push_back ({ seconds, normalised });
    }

    if (lane.points.empty())
        return fail (text, "no points");

    // Stored once every point has passed, so a failed add() leaves the lanes as they were.
    lanes.push_back (std::move (lane));
    return juce::Result::ok();
}

float ParameterAutomation::Lane::valueAt (double seconds) const
{
    // Finds the first point later than seconds. At exactly a point's time that point becomes
    // before, so a step takes effect at its own time. add() refuses a lane without points, so
    // front() exists.
    const auto next = std::upper_bound (points.begin(), points.end(), seconds,
                                        [] (double time, const Point& point) { return time < point.seconds; });

    if (next == points.begin())
        return points.front().normalised;

    const auto& before = *std::prev (next);

    if (next == points.end() || stepped)
        return before.normalised;

    // In the parameter's own units, then back.
    const auto& range = parameter->getNormalisableRange();
    const auto from = range.convertFrom0to1 (before.normalised);
    const auto to = range.convertFrom0to1 (next->normalised);
    // From -6 at 1 s to 0 at 3 s, a time of 2 s gives a fraction of 0.5 and so -3, even where the
    // range is skewed.
    const auto fraction = static_cast<float> ((seconds - before.seconds) / (next->seconds - before.seconds));
    return range.convertTo0to1 (from + (to - from) * fraction);
}

void ParameterAutomation::applyAt (double seconds)
{
    // Only what moved is sent: a held value, or one the parameter snaps to the
    // same step, notifies nobody again.
    for (auto& lane : lanes)
    {
        const auto value = lane.valueAt (seconds);

        // lastApplied is what this lane sent, not what the parameter holds now, so a change made
        // elsewhere stays during a hold.
        if (! juce::exactlyEqual (lane.lastApplied, value))
        {
            lane.parameter->setValueNotifyingHost (value);
            lane.lastApplied = value;
        }
    }
}
