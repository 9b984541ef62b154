#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

#include "engine/oversampling/OversamplerFactory.h"

// The framework's oversampler built with the stages the clip stage's own
// oversampler gets for the same settings: the reference the tests and the
// benches hold the project's oversampler to.
namespace FrameworkOversampler
{
std::unique_ptr<juce::dsp::Oversampling<float>> create (int numChannels, const OversamplerFactory::Settings& settings);
} // namespace FrameworkOversampler
