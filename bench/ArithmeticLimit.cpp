/*
 * Counts the multiply-adds the default filter cascade needs, measures how many one core can do,
 * and divides the two to get the least CPU time the filters could take. The count comes from
 * redesigning the cascade's filters, the core's rate from a benchmark added by registerAll.
 * printSummary joins them after the run, reading the rate and the measured round trip from the
 * collected counters by benchmark name, so both benchmarks must have run for the full report.
 */
#include "ArithmeticLimit.h"

#include <benchmark/benchmark.h>

#include "BenchProcessor.h"
#include "ProcessBlockBench.h"
#include "engine/dsp/VectorKernels.h"
#include "engine/oversampling/OversamplerFactory.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
#endif

namespace
{
// Serves both as the registered name and as the key printSummary looks up, so the two cannot drift
// apart.
constexpr const char* throughputName = "CoreMultiplyAdds";
constexpr const char* perSecondCounter = "multiplyAddsPerSecond";
constexpr int defaultStages = 4; // x16, "Normal", cut-off 100 %

// Distinct taps of an equiripple half-band design (4n + 3 taps, n + 1
// distinct non-zero ones either side of the centre).
int distinctTaps (float transitionWidth, float stopbandDb)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    // The order is one less than the tap count, so 4n + 3 taps give (4n + 2 + 2) / 4 = n + 1. With
    // 15 taps the order is 14 and the result is 4.
    return static_cast<int> (design->getFilterOrder() + 2) / 4;
}

// Per stereo frame at the base rate: each stage's up filter folds n + 1 pairs
// per input sample (its odd output is a plain product), its down filter n + 1
// pairs and the centre tap per output sample, and stage k runs 2^k times.
double multiplyAddsPerStereoFrame()
{
    const auto cascade = OversamplerFactory::cascadeFor ({ static_cast<OversamplingFactor> (defaultStages) });
    double perChannel = 0.0;

    for (int k = 0; k < cascade.numStages; ++k)
    {
        const auto& stage = cascade.stages[static_cast<size_t> (k)];
        const auto up = distinctTaps (stage.upTransitionWidth, stage.upStopbandDb);
        const auto down = distinctTaps (stage.downTransitionWidth, stage.downStopbandDb) + 1;
        // The first stage counts once and each later one twice as often as the stage before, so
        // four stages weigh 1, 2, 4 and 8.
        perChannel += static_cast<double> ((1 << k) * (up + down));
    }

    return 2.0 * perChannel;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// Twelve independent chains of fused multiply-adds, enough to keep both
// vector units busy through their latency.
__attribute__ ((target ("avx512f,fma"), noinline)) double fusedMultiplyAdds (long rounds)
{
    __m512 acc[12];

    for (int i = 0; i < 12; ++i)
        acc[i] = _mm512_set1_ps (0.001f * static_cast<float> (i));

    // A factor just below one with a tiny offset pulls every lane towards about 0.1, so the values
    // neither overflow nor sink into denormals, however many rounds run.
    const auto scale = _mm512_set1_ps (0.999999f), offset = _mm512_set1_ps (1.0e-7f);

    for (long r = 0; r < rounds; ++r)
        for (auto& a : acc)
            a = _mm512_fmadd_ps (a, scale, offset);

    // Adding up all the accumulators makes the returned value depend on each chain, so none can be
    // optimised away.
    auto sum = _mm512_setzero_ps();

    for (auto& a : acc)
        sum = _mm512_add_ps (sum, a);

    float lanes[16];
    _mm512_storeu_ps (lanes, sum);
    return static_cast<double> (lanes[0]);
}

void coreMultiplyAdds (benchmark::State& state)
{
    // fusedMultiplyAdds is compiled for AVX-512 whatever the rest of the build targets, so calling
    // it on a processor without it would be an illegal instruction. The check must come first.
    if (! __builtin_cpu_supports ("avx512f"))
    {
        state.SkipWithError ("no AVX-512 on this processor");
        return;
    }

    constexpr long rounds = 1 << 16;
    double seconds = 0.0, checksum = 0.0;

    for (auto _ : state)
    {
        const auto start = BenchProcessor::threadCpuSeconds();
        checksum += fusedMultiplyAdds (rounds);
        seconds += BenchProcessor::threadCpuSeconds() - start;
    }

    benchmark::DoNotOptimize (checksum);
    // One iteration is 65536 rounds of 12 chains with 16 lanes, or 12,582,912 multiply-adds.
    state.counters[perSecondCounter] = static_cast<double> (state.iterations()) * rounds * 12.0 * 16.0 / seconds;
}
#else
void coreMultiplyAdds (benchmark::State& state)
{
    state.SkipWithError ("measured on x86-64 with AVX-512 only");
}
#endif
} // namespace

namespace ArithmeticLimit
{
void registerAll()
{
    benchmark::RegisterBenchmark (throughputName, coreMultiplyAdds)->Unit (benchmark::kMicrosecond);
}

void printSummary (const std::map<std::string, std::map<std::string, double>>& costs, std::ostream& out)
{
    const auto perFrame = multiplyAddsPerStereoFrame();
    const auto perSecondOfAudio = perFrame * BenchProcessor::sampleRate;
    out << "Default cascade (x16 linear, Normal, 100 %): " << perFrame << " folded multiply-adds per stereo frame, "
        << perSecondOfAudio << " per second of audio\n";

    const auto throughput = costs.find (throughputName);
    // The round trip is timed without the clip stage, so the mode in the name does not matter to
    // it; 0 just picks one of the three entries.
    const auto roundTrip = costs.find (ProcessBlockBench::costName (defaultStages, 0, 0));

    // A filtered-out or skipped benchmark leaves no counter, and then only the operation count is
    // printed.
    if (throughput == costs.end() || throughput->second.count (perSecondCounter) == 0)
        return;

    const auto coreRate = throughput->second.at (perSecondCounter);
    const auto limit = perSecondOfAudio / coreRate;
    out << "One core sustains " << coreRate / 1.0e9 << " G multiply-adds per second (16-lane fused, "
        << coreRate / 16.0e9 << " G instructions): the limit is " << limit << " CPU s per s of audio\n";

    if (roundTrip != costs.end() && roundTrip->second.count (ProcessBlockBench::ownRoundTripCounter) > 0)
    {
        const auto own = roundTrip->second.at (ProcessBlockBench::ownRoundTripCounter);
        out << "Own round trip (" << VectorKernels::widest().name << "): " << own << " CPU s per s, "
            << own / limit << "x the limit\n";
    }
}
} // namespace ArithmeticLimit
