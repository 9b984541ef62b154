#include "BenchProcessor.h"

namespace BenchProcessor
{
std::unique_ptr<TarveloAudioProcessor> make (std::initializer_list<Setting> settings)
{
    auto processor = std::make_unique<TarveloAudioProcessor>();

    for (const auto& setting : settings)
    {
        auto* parameter = processor->apvts.getParameter (setting.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value));
    }

    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

const char* familyName (int filterType)
{
    return filterType == 0 ? "linear" : "minimum";
}

const char* modeName (int mode)
{
    static const char* const names[] { "Classic", "Pro", "Hard" };
    return names[mode];
}
} // namespace BenchProcessor
