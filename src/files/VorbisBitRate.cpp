#include "files/VorbisBitRate.h"

#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_USE_OGGVORBIS
 #include <vorbis/vorbisenc.h>
#endif

namespace VorbisBitRate
{
int nominalBitsPerSecond (int quality, int numChannels, double sampleRate)
{
#if JUCE_USE_OGGVORBIS
    // The same set-up as the framework's writer, which maps the quality onto
    // the encoder's 0 to 1 scale.
    vorbis_info info;
    vorbis_info_init (&info);
    auto bitsPerSecond = 0;

    if (vorbis_encode_init_vbr (&info, numChannels, static_cast<long> (sampleRate), juce::jlimit (0.0f, 1.0f, static_cast<float> (quality) * 0.1f)) == 0)
        bitsPerSecond = static_cast<int> (info.bitrate_nominal);

    vorbis_info_clear (&info);
    return juce::jmax (0, bitsPerSecond);
#else
    juce::ignoreUnused (quality, numChannels, sampleRate);
    return 0;
#endif
}
} // namespace VorbisBitRate
