/*
 * Translates the cascade that OversamplerFactory works out for some settings into JUCE's own
 * oversampler, stage by stage and in the same order. The result comes back without initProcessing
 * having been called, which is left to the caller.
 */
#include "support/FrameworkOversampler.h"

namespace FrameworkOversampler
{
std::unique_ptr<juce::dsp::Oversampling<float>> create (int numChannels, const OversamplerFactory::Settings& settings)
{
    using Oversampling = juce::dsp::Oversampling<float>;

    const auto cascade = OversamplerFactory::cascadeFor (settings);
    const auto filter = cascade.minimumPhase ? Oversampling::filterHalfBandPolyphaseIIR
                                             : Oversampling::filterHalfBandFIREquiripple;

    auto oversampler = std::make_unique<Oversampling> (static_cast<size_t> (juce::jmax (1, numChannels)));
    // Stages are appended, so the list is emptied first to hold just the cascade's.
    oversampler->clearOversamplingStages();

    for (int i = 0; i < cascade.numStages; ++i)
    {
        const auto& stage = cascade.stages[static_cast<size_t> (i)];
        oversampler->addOversamplingStage (filter, stage.upTransitionWidth, stage.upStopbandDb,
                                           stage.downTransitionWidth, stage.downStopbandDb);
    }

    return oversampler;
}
} // namespace FrameworkOversampler
