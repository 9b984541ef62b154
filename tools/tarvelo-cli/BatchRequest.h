#pragma once

#include "tarvelo-cli/RenderRequest.h"

// Several files rendered with the same settings into one folder, each under
// its own file name (so in its own format), several at a time.
struct BatchRequest
{
    RenderRequest settings; // everything but the input and the output
    juce::Array<juce::File> inputs;
    juce::File outputFolder;
    int jobs = 1;
};
