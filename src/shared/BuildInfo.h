#pragma once

#include <juce_core/juce_core.h>

// What a build is made of, as the command line's --version and the
// standalone app's About box show it: the product's version, the exact
// framework source it was built from (the Debian source package's version
// when the framework came from one) and the licence.
namespace BuildInfo
{
#ifndef TARVELO_JUCE_PACKAGE
 #define TARVELO_JUCE_PACKAGE ""
#endif

inline juce::String productVersion()
{
    return JucePlugin_VersionString;
}

// "JUCE 8.0.6 (Debian source package juce 8.0.6+ds-2)".
inline juce::String frameworkVersion()
{
    auto text = juce::SystemStats::getJUCEVersion().replace ("JUCE v", "JUCE ");
    const juce::String package (TARVELO_JUCE_PACKAGE);

    if (package.isNotEmpty())
        text << " (Debian source package juce " << package << ")";

    return text;
}

// The licence the whole product is under (the framework's too), as the
// About box names it; LICENSE and the shipped copyright files hold its text.
inline juce::String licence()
{
    return "Free software under the GNU Affero General Public License, version 3";
}

// "tarvelo-cli 0.1.0, JUCE 8.0.6 (...)".
inline juce::String versionLine (const juce::String& programName)
{
    return programName + " " + productVersion() + ", " + frameworkVersion();
}
} // namespace BuildInfo
