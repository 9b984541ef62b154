/*
 * Reads the two generated files as text from the folder named by TARVELO_RESOURCE_DIR, so the
 * checks need no resource compiler. The version record is searched as plain text and the manifest
 * is parsed and walked as XML. Each test first stops if its file came back empty or unparsable.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

// The Windows version record and manifest are generated at configure time
// from the project's identity; check what a Windows build would embed.
namespace
{
// A file that is missing loads as an empty string, which the callers check for.
juce::String generated (const char* name)
{
    return juce::File (TARVELO_RESOURCE_DIR).getChildFile (name).loadFileAsString();
}
} // namespace

TEST (AppResources, VersionRecordCarriesTheProductIdentity)
{
    const auto rc = generated ("Tarvelo.rc");
    ASSERT_TRUE (rc.isNotEmpty());

    EXPECT_TRUE (rc.contains ("FILEVERSION     0,1,0,0"));
    EXPECT_TRUE (rc.contains ("PRODUCTVERSION  0,0,0,0"));
    // The block's name joins the two numbers of the Translation entry below, so they must change
    // together.
    EXPECT_TRUE (rc.contains ("BLOCK \"040904E4\""));
    EXPECT_TRUE (rc.contains ("VALUE \"Translation\", 0x0409, 0x04E4"));

    const std::pair<const char*, const char*> strings[] {
        { "CompanyName", "TarveloAudio" },
        { "FileDescription", "Tarvelo" },
        { "FileVersion", "0.1.0" },
        { "ProductName", "Tarvelo" },
        { "ProductVersion", "0.1.0" },
    };

    for (const auto& [key, value] : strings)
    {
        const auto line = rc.fromFirstOccurrenceOf (juce::String ("VALUE \"") + key + "\",", false, false)
                              .upToFirstOccurrenceOf ("\n", false, false)
                              .trim();
        // The record spells out a backslash and a zero before the closing quote. A missing key
        // leaves the line empty and fails here.
        EXPECT_EQ (line, juce::String ("\"") + value + "\\0\"") << key;
    }

    EXPECT_FALSE (rc.contains (" ICON")); // no icon resource
}

TEST (AppResources, ManifestAsksForNoElevationAndCommonControls6)
{
    const auto manifest = juce::parseXML (generated ("Tarvelo.manifest"));
    ASSERT_NE (manifest, nullptr);

    const juce::XmlElement* level = nullptr;
    const juce::XmlElement* controls = nullptr;

    // A named std::function, because the lambda has to call itself to reach nested elements. The
    // pointers it sets belong to the manifest, which must stay alive.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e) {
        if (e.hasTagName ("requestedExecutionLevel"))
            level = &e;
        if (e.hasTagName ("assemblyIdentity") && e.getStringAttribute ("name") == "Microsoft.Windows.Common-Controls")
            controls = &e;
        for (auto* child : e.getChildIterator())
            visit (*child);
    };
    visit (*manifest);

    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getStringAttribute ("level"), "asInvoker");
    EXPECT_EQ (level->getStringAttribute ("uiAccess"), "false");
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (controls->getStringAttribute ("version"), "6.0.0.0");
}
