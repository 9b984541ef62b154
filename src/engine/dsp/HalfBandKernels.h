#pragma once

#include "engine/dsp/VectorBuild.h"

// The inner loops of the linear-phase half-band stages, built once for each
// vector width (VectorKernels picks one at run time).
//
// A half-band filter with 4n + 3 taps has n + 1 distinct non-zero taps either
// side of its centre (which is 0.5) and zeros between them. Polyphase, the
// even output of a 2x stage is the symmetric sum below over the input at the
// lower rate, and the odd output is one delayed input times the centre tap.
// Every build adds in the same order, without fused multiply-adds, so all of
// them give the same bits as each other and as the one-sample-at-a-time form
// `acc += (older + newer) * tap`, taps rising, centre last.
namespace HalfBandKernels
{
// The distinct taps of one filter: taps[j] for j in [0, numTaps) multiplies
// the inputs 2n + 1 - j and j samples back (n = numTaps - 1).
struct Taps
{
    const float* taps = nullptr;
    int numTaps = 0;
    float centre = 0.0f;
};

// Each filter keeps its input's recent past in lines it is given: the
// history (2n + 1 samples, the down filter's odd line n + 1) followed by room
// for chunkLength more. It runs the block through them a chunk at a time and
// leaves the block's last samples as the history for the next one.
constexpr int chunkLength = 1024;

// Up: for i in [0, count), with x the line's history followed by input,
//   out[2i]     = sum over j of (x[i - 2n - 1 + j] + x[i - j]) * taps[j]
//   out[2i + 1] = x[i - n] * centre
using UpFunction = void (*) (const float* input, float* line, int count, const Taps& taps, float* out) noexcept;

// Down: with even and odd each line's history followed by upsampled[2i] and
// upsampled[2i + 1] for i in [0, count),
//   out[i] = sum over j of (even[i - 2n - 1 + j] + even[i - j]) * taps[j]
//            + odd[i - n - 1] * centre
using DownFunction = void (*) (const float* upsampled, float* evenLine, float* oddLine, int count, const Taps& taps,
                               float* out) noexcept;

// The build for width; nullptr where this compiler makes none.
UpFunction upFor (VectorWidth width) noexcept;
DownFunction downFor (VectorWidth width) noexcept;
} // namespace HalfBandKernels
