/*
 * Lists presets as text under a factory and a user heading, with names padded to the longest one.
 */
#include "tarvelo-cli/PresetCatalogue.h"

#include <utility>

namespace PresetCatalogue
{
juce::String asTable (const PresetLibrary& library)
{
    const auto entries = library.list();
    int nameWidth = 0;

    for (const auto& entry : entries)
        nameWidth = juce::jmax (nameWidth, entry.name.length());

    juce::String table ("Factory presets (built in):\n");
    auto userHeadingDone = false;

    for (const auto& entry : entries)
    {
        // exchange() returns the old flag and sets it, so the heading appears once, before the
        // first user preset. This needs the library to list factory presets first.
        if (! entry.isFactory() && ! std::exchange (userHeadingDone, true))
            table << "\nUser presets (" << library.getUserFolder().getFullPathName() << "):\n";

        table << "  " << entry.name.paddedRight (' ', nameWidth) << "  "
              << (entry.isFactory() ? entry.description : entry.file.getFullPathName()) << "\n";
    }

    if (! userHeadingDone)
        table << "\nUser presets (" << library.getUserFolder().getFullPathName() << "): none yet\n";

    return table;
}
} // namespace PresetCatalogue
