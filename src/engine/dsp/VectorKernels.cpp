/*
 * Offers the chain's loops as a list of kernel sets, one for each vector width that the processor
 * supports and that has every loop built. The list is made on the first request and kept for the
 * life of the program, so later requests only read it. Its order is that of the width table, which
 * is why the last entry can stand for the widest.
 */
#include "engine/dsp/VectorKernels.h"

namespace
{
bool runsOnThisMachine (VectorWidth width) noexcept
{
#if TARVELO_WIDE_BUILDS
    __builtin_cpu_init();

    if (width == VectorWidth::lanes8)
        return __builtin_cpu_supports ("avx2");

    if (width == VectorWidth::lanes16)
        return __builtin_cpu_supports ("avx512f");
#endif

    return width == VectorWidth::scalar || width == VectorWidth::lanes4;
}

std::vector<VectorKernels> buildsForThisMachine()
{
    constexpr std::pair<VectorWidth, const char*> widths[] { { VectorWidth::scalar, "scalar" },
                                                             { VectorWidth::lanes4, "4 lanes" },
                                                             { VectorWidth::lanes8, "8 lanes (AVX2)" },
                                                             { VectorWidth::lanes16, "16 lanes (AVX-512)" } };
    std::vector<VectorKernels> builds;

    for (const auto& [width, name] : widths)
    {
        VectorKernels kernels { name,
                                width,
                                ClipStage::forWidth (width),
                                StereoClipStage::forWidth (width),
                                BlockMeasures::forWidth (width),
                                HalfBandKernels::upFor (width), HalfBandKernels::downFor (width) };

        // A width counts only when it is complete: one null loop drops the whole entry, so users
        // of the list can call every pointer in it without a check.
        if (! runsOnThisMachine (width) || kernels.clip == nullptr || kernels.stereoClip == nullptr
            || kernels.measure == nullptr
            || kernels.halfBandUp == nullptr || kernels.halfBandDown == nullptr)
            continue;

        builds.push_back (kernels);
    }

    return builds;
}
} // namespace

const std::vector<VectorKernels>& VectorKernels::available()
{
    // Initialising a local static is thread-safe in C++, and references into the list stay valid
    // because it is not changed afterwards.
    static const auto builds = buildsForThisMachine();
    return builds;
}

const VectorKernels& VectorKernels::widest()
{
    return available().back();
}
