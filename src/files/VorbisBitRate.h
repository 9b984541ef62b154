#pragma once

// The bit rate the Vorbis encoder aims at for a quality (0 to 10, as
// --ogg-quality takes it), a channel count and a sample rate: the figure an
// Ogg Vorbis file carries in its header as its nominal bit rate. The encoder
// varies the rate with the signal, so this is what it aims at, not what a
// file measures. 0 when the encoder cannot take that combination.
namespace VorbisBitRate
{
int nominalBitsPerSecond (int quality, int numChannels, double sampleRate);
}
