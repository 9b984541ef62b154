#pragma once

// One 2x stage of the oversampling cascade: a half-band low-pass on the way
// up and another on the way down. A stage holds only its filters and their
// memory; the cascade owns the upsampled buffers between stages, so the
// linear- and the minimum-phase stage of one level share them.
class HalfBandStage
{
public:
    // The two filters' transition widths (normalised to the higher rate) and
    // stop-band levels.
    struct Design
    {
        float upTransitionWidth = 0.0f, upStopbandDb = 0.0f, downTransitionWidth = 0.0f, downStopbandDb = 0.0f;

        // Linear phase only: each FIR design shorter than 4n + 3 coefficients
        // for this n is padded with zero outer taps up to it, which delays it
        // by whole samples at the higher rate and changes nothing else. A
        // stage padded to its longest design keeps one delay at every
        // cut-off. 0 pads nothing.
        int upPaddedN = 0, downPaddedN = 0;
    };

    virtual ~HalfBandStage() = default;

    // Memory for numChannels channels and blocks of up to maxInputSamples at
    // the stage's lower rate, whatever design it is given later. Allocates;
    // clears the filters' memory.
    virtual void prepare (int numChannels, int maxInputSamples) = 0;

    // Designs the filters in the room prepare made and clears their memory.
    // Allocates nothing. False, with the filters unchanged, for a design the
    // room cannot hold.
    virtual bool setDesign (const Design& design) noexcept = 0;

    // Clears the filters' memory.
    virtual void reset() noexcept = 0;

    // Channels [0, numChannels) of input, numSamples each, upsampled into
    // upsampled (2 * numSamples each).
    virtual void processUp (const float* const* input, float* const* upsampled, int numChannels,
                            int numSamples) noexcept = 0;

    // Filters and decimates 2 * numSamples of upsampled into output.
    virtual void processDown (const float* const* upsampled, float* const* output, int numChannels,
                              int numSamples) noexcept = 0;

    // Group delay at the stage's lower rate.
    virtual float getLatencyInSamples() const noexcept = 0;
};
