// Finds where a colour is in a picture, so system tests can locate a
// component on a screenshot by the colour it fills itself with.
//
//   colour-bounds-tool IMAGE RRGGBB   print "X Y WIDTH HEIGHT" of the smallest
//                                     rectangle holding every pixel of exactly
//                                     that colour; exit 1 when there is none

#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: colour-bounds-tool IMAGE RRGGBB" << std::endl;
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto image = juce::ImageFileFormat::loadFrom (file);
    const auto wanted = juce::Colour (0xFF000000u | static_cast<juce::uint32> (juce::String (argv[2]).getHexValue32()));

    if (! image.isValid())
    {
        std::cerr << "colour-bounds-tool: cannot read " << file.getFullPathName() << std::endl;
        return 2;
    }

    juce::Rectangle<int> bounds;
    bool found = false;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).withAlpha (1.0f) != wanted)
                continue;

            const juce::Rectangle<int> pixel (x, y, 1, 1);
            bounds = found ? bounds.getUnion (pixel) : pixel;
            found = true;
        }
    }

    if (! found)
        return 1;

    std::cout << bounds.getX() << " " << bounds.getY() << " " << bounds.getWidth() << " " << bounds.getHeight()
              << std::endl;
    return 0;
}
