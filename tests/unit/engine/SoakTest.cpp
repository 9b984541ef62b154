/*
 * Drives the audio processor with random host behaviour and checks every call's output and
 * published values. Both tests work through one driver, which fills an input buffer, copies it to
 * a work buffer, processes the copy in place and compares it with the untouched input. A check
 * does not stop at a finding: it appends to a text, and an empty text means the call passed. The
 * driver needs a processor assigned and prepared before its other methods are used. The first test
 * runs on a single thread and can predict what the settings should do; the second moves parameters
 * from another thread and so checks less.
 */
#include <gtest/gtest.h>

#include "engine/dsp/DigitalSilence.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorTestHelpers.h"
#include "support/TarveloProcessorProbe.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

// Long randomized runs of the processor the way hosts really drive it:
// parameters moving between and inside blocks and from another thread, odd
// block sizes and sample rates, lifecycle calls in any order, and input from
// silence through denormals to +24 dB and non-finite samples. A fixed seed
// keeps every run the same.

namespace
{
// The sanitizers slow the chain down about tenfold (ThreadSanitizer about
// twice as much again); the runs shrink with them to stay within CI's time.
#if defined(__SANITIZE_THREAD__)
constexpr int iterationDivisor = 16;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int iterationDivisor = 8;
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
// Clang reports its sanitizers through __has_feature, where GCC defines macros, so the same
// divisors appear twice and have to agree.
constexpr int iterationDivisor = 16;
 #elif __has_feature(address_sanitizer)
constexpr int iterationDivisor = 8;
 #else
constexpr int iterationDivisor = 1;
 #endif
#else
// The full length: 1200 blocks for each sample rate in the first test, against 75 with a divisor
// of 16.
constexpr int iterationDivisor = 1;
#endif

// Capacity of the driver's buffers and so the upper bound of any block length. Twice the largest
// prepared size, 2 * 8192, reaches it exactly; a larger prepared size needs a larger value here.
constexpr int largestBlock = 16384;

// A failure message prints the kind as its number, from 0 for noise to 5 for nonFinite, so a new
// kind in the middle changes what the numbers mean.
enum class InputKind
{
    noise,
    silence,
    denormal,
    fullScale,
    plus24dB,
    nonFinite
};

// What a run covered, for the report at its end. A block here is one processBlock call, so a host
// block of 100 samples split into pieces counts as four.
struct SoakTotals
{
    long blocks = 0;
    double seconds = 0.0;
    long ceilingChecks = 0; // calls at x1 with the ceiling on, where it is observable
};

// Holds the generator, the processor and both buffers for one run. The totals are kept by
// reference and have to outlive the driver.
class SoakDriver
{
public:
    SoakDriver (unsigned seed, SoakTotals& totalsToAdd)
        : random (seed), totals (totalsToAdd), input (2, largestBlock), work (2, largestBlock)
    {
    }

    // Empty after construction; the test puts a processor here before it uses anything but the
    // random helpers.
    std::unique_ptr<TarveloAudioProcessor> processor;

    // Both ends are included, and low must not exceed high, which is why callers rule out empty
    // ranges first.
    int uniform (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    float uniformFloat (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); }
    bool chance (double p) { return std::bernoulli_distribution (p) (random); }

    void changeRandomParameter()
    {
        auto& parameters = processor->getParameters();
        // Any parameter may be picked, so the checks have to read the current settings and cannot
        // assume them. The value is the normalised one, from 0 to 1.
        auto* parameter = parameters[uniform (0, parameters.size() - 1)];
        parameter->setValueNotifyingHost (uniformFloat (0.0f, 1.0f));
    }

    void changeSomeParameters()
    {
        // Often no change at all, at most four; the same parameter may be picked twice, and then
        // the last value stands.
        for (int n = uniform (0, 4); n > 0; --n)
            changeRandomParameter();
    }

    // Writes only the first length samples of the given channels. What an earlier block left
    // beyond them stays, so no later step may read past length.
    void fillInput (InputKind kind, int channels, int length)
    {
        std::normal_distribution<float> gauss (0.0f, 1.0f);
        // Drawn once for the block, so the channels share one loudness, anywhere from a thousandth
        // to about twice full scale.
        const auto level = juce::Decibels::decibelsToGain (uniformFloat (-60.0f, 6.0f));

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* x = input.getWritePointer (channel);

            for (int i = 0; i < length; ++i)
            {
                switch (kind)
                {
                    case InputKind::noise: x[i] = level * gauss (random); break;
                    case InputKind::silence: x[i] = 0.0f; break;
                    // The smallest normal float is about 1.2e-38, so a Gaussian value times 1e-40
                    // stays in the denormal range.
                    case InputKind::denormal: x[i] = gauss (random) * 1.0e-40f; break;
                    // A square wave with a period of 14 samples: 0 to 6 are at +1, 7 to 13 at -1.
                    case InputKind::fullScale: x[i] = (i / 7) % 2 == 0 ? 1.0f : -1.0f; break;
                    // 24 dB is a factor of 10^(24/20), about 15.85.
                    case InputKind::plus24dB: x[i] = 15.85f * std::sin (0.05f * static_cast<float> (i)); break;
                    case InputKind::nonFinite: x[i] = gauss (random); break;
                }
            }

            // The noise is already in place, so the bad samples sit among ordinary ones. An empty
            // block has no position to pick, and uniform (0, -1) would be an invalid range.
            if (kind == InputKind::nonFinite && length > 0)
            {
                const float poison[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity() };

                // One to eight draws for each channel. Positions may coincide, but a bad value is
                // only ever replaced by another, so at least one remains.
                for (int n = uniform (1, 8); n > 0; --n)
                    x[uniform (0, length - 1)] = poison[uniform (0, 2)];
            }
        }
    }

    // One host call on samples [start, start + length) of the input, with every
    // check that the call allows. Returns what went wrong, or an empty string.
    std::string processAndCheck (int channels, int start, int length, bool singleThreaded)
    {
        TarveloProcessorProbe probe { *processor };

        for (int channel = 0; channel < channels; ++channel)
            work.copyFrom (channel, start, input, channel, start, length);

        const auto inputFinite = isFinite (channels, start, length);
        // A NaN compares false inside std::max and is passed over here, so this peak can look
        // silent when the input is not; that is why finiteness is tested apart from it.
        const auto magnitude = peakOf (input, channels, start, length);
        const auto& apvts = processor->getValueTreeState();
        // A NaN or an infinity is never silence.
        const auto silent = inputFinite && magnitude < DigitalSilence::threshold;
        // Silence is let through only once the filters hold nothing else.
        const auto bypassExpected = apvts.getRawParameterValue (ParamID::silenceBypass)->load() > 0.5f && silent
                                    && probe.silenceGateDrained();
        // With the true-peak stage (which delays what it holds), Delta (the
        // part the clipping took) or Matched Bypass (the input, fading in or
        // out) the output is not the clamped curve.
        const auto clampedCurve = apvts.getRawParameterValue (ParamID::ceilingOn)->load() > 0.5f
                                  && apvts.getRawParameterValue (ParamID::ceilingMode)->load() < 0.5f
                                  && apvts.getRawParameterValue (ParamID::delta)->load() < 0.5f
                                  && apvts.getRawParameterValue (ParamID::matchedBypass)->load() < 0.5f
                                  && ! processor->getMatchedBypass().isActive();
        const auto ceilingGain = juce::Decibels::decibelsToGain (apvts.getRawParameterValue (ParamID::ceilingLevel)->load());
        // Has to be read before the call, since processing moves the gain ramp on and its starting
        // value would be lost.
        const auto gainBefore = probe.outputGainSmoother().getCurrentValue();

        // Refers to the samples in the work buffer without copying them, so processing writes
        // there. It is built before the counter's scope opens, as is the MIDI buffer, so that
        // their own allocations are not counted.
        juce::AudioBuffer<float> region (work.getArrayOfWritePointers(), channels, start, length);
        juce::MidiBuffer midi;
        long allocations = 0;
        {
            AllocationCounter::Scope scope;
            processor->processBlock (region, midi);
            // Read while the scope is still open and before any text is built, because the message
            // stream may allocate.
            allocations = scope.count();
        }

        ++totals.blocks;
        totals.seconds += length / processor->getSampleRate();

        std::ostringstream fault;
        if (allocations != 0)
            fault << allocations << " allocations; ";

        // With another thread moving the parameters, whether Silence Bypass
        // was on is known only from what came out.
        const auto bypassed = singleThreaded ? bypassExpected
                                             : silent && isUnchanged (region, channels, start);

        // With a NaN or an infinity in the input, the output samples are not judged; the
        // allocations and the published values still are.
        if (inputFinite)
        {
            if (bypassed)
            {
                // A real test only on a single thread, where the bypass was predicted from the
                // settings. In the threaded run, bypassed already means unchanged, so this cannot
                // fail.
                if (! isUnchanged (region, channels, start))
                    fault << "a silent block was changed; ";
            }
            else
            {
                // Denormals count as faults along with NaN and infinity: only normal numbers and
                // zero pass. The break leaves the sample loop alone, so each channel can report
                // its first bad sample.
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < length; ++i)
                        if (const auto kind = std::fpclassify (region.getSample (channel, i));
                            kind != FP_NORMAL && kind != FP_ZERO)
                        {
                            fault << "output sample " << i << " of channel " << channel << " is "
                                  << region.getSample (channel, i) << "; ";
                            break;
                        }

                // At x1 the output is the clamped curve times the output gain,
                // whose ramp lies between its values before and after the call.
                if (singleThreaded && clampedCurve && probe.builtOversamplingIndex() == 0)
                {
                    const auto gainAfter = probe.outputGainSmoother().getCurrentValue();
                    // The louder end of the ramp bounds the whole call. With a ceiling of 0.5 and
                    // a gain going from 1 to 2, the limit is 0.5 * 2 = 1, plus a
                    // hundred-thousandth for rounding.
                    const auto limit = ceilingGain * std::max (gainBefore, gainAfter) * 1.00001f;
                    // The region already begins at start, so its own samples count from 0.
                    const auto peak = peakOf (region, channels, 0, length);
                    ++totals.ceilingChecks;

                    if (peak > limit)
                        fault << "output peak " << peak << " above the ceiling's " << limit << "; ";
                }
            }
        }

        // In the threaded run an unchanged output does not prove that the bypass was on, so the
        // demand for zero levels is made only where the bypass was predicted.
        checkPublishedValues (channels, singleThreaded && bypassed, fault);
        return fault.str();
    }

    // A whole host block: one call, or calls of 32 samples with parameters
    // changing between them.
    std::string runBlock (int channels, int length, InputKind kind, bool splitIntoSubBlocks)
    {
        fillInput (kind, channels, length);

        // An empty block has to take this path to reach the processor, as the loop below would
        // make no call for it.
        if (! splitIntoSubBlocks)
            return processAndCheck (channels, 0, length, true);

        for (int start = 0; start < length; start += 32)
        {
            // A block of 100 gives calls of 32, 32, 32 and 4. The first fault ends the block, so
            // its message belongs to one call.
            if (auto fault = processAndCheck (channels, start, std::min (32, length - start), true); ! fault.empty())
                return fault;

            // Also happens after the last piece, so those changes carry over into the next block.
            changeSomeParameters();
        }

        return {};
    }

private:
    bool isFinite (int channels, int start, int length) const
    {
        for (int channel = 0; channel < channels; ++channel)
            for (int i = start; i < start + length; ++i)
                if (! std::isfinite (input.getSample (channel, i)))
                    return false;

        return true;
    }

    bool isUnchanged (const juce::AudioBuffer<float>& region, int channels, int start) const
    {
        // Compares bits, not values: even a zero that changed its sign counts as a change. The
        // region is read from 0 and the input from start, which are the same samples.
        for (int channel = 0; channel < channels; ++channel)
            if (std::memcmp (region.getReadPointer (channel), input.getReadPointer (channel, start),
                             sizeof (float) * static_cast<size_t> (region.getNumSamples()))
                != 0)
                return false;

        return true;
    }

    static float peakOf (const juce::AudioBuffer<float>& buffer, int channels, int start, int length)
    {
        float peak = 0.0f;

        for (int channel = 0; channel < channels; ++channel)
            for (int i = start; i < start + length; ++i)
                peak = std::max (peak, std::abs (buffer.getSample (channel, i)));

        return peak;
    }

    void checkPublishedValues (int channels, bool bypassed, std::ostringstream& fault)
    {
        // There is no upper bound, as the input itself may lie far above full scale.
        const auto inRange = [] (float value) { return std::isfinite (value) && value >= 0.0f; };

        for (int channel = 0; channel < channels; ++channel)
        {
            // Levels 0 and 1 belong to the input channels, 2 and 3 to the output, so mono checks 0
            // and 2.
            for (auto index : { channel, channel + 2 })
            {
                const auto& levels = processor->getAnalysisFeed().levels()[static_cast<size_t> (index)];
                const auto peak = levels.peak.load(), rms = levels.rms.load();
                const auto heldPeak = levels.heldPeak.load(), heldRms = levels.heldRms.load();

                // The range is tested first, because a NaN would slip through the comparisons
                // below. Nothing in these runs resets the held values, so they can never be below
                // the latest block's.
                if (! inRange (peak) || ! inRange (rms) || ! inRange (heldPeak) || ! inRange (heldRms))
                    fault << "levels " << index << " out of range: " << peak << " " << rms << " " << heldPeak << " "
                          << heldRms << "; ";
                else if (heldPeak < peak || heldRms < rms)
                    fault << "held level " << index << " below the last block's; ";
                else if (bypassed && (peak > 0.0f || rms > 0.0f))
                    fault << "a silent block published level " << peak << "; ";
            }
        }

        const auto peakReduction = processor->getAnalysisFeed().peakReductionDb().load();
        const auto rmsReduction = processor->getAnalysisFeed().rmsReductionDb().load();

        if (! inRange (peakReduction) || ! inRange (rmsReduction))
            fault << "reduction out of range: " << peakReduction << " " << rmsReduction << "; ";

        // The displays' side of the history ring: every frame well formed.
        processor->getAnalysisFeed().history().drain ([&fault, &inRange] (const HistoryFrame& frame) {
            // Finiteness comes first, since a NaN is not less than -100 and would pass the floor
            // test. Draining after every call also keeps the ring from filling up.
            if (! std::isfinite (frame.inputPeakDb) || ! std::isfinite (frame.outputPeakDb)
                || frame.inputPeakDb < -100.0f || frame.outputPeakDb < -100.0f || ! inRange (frame.reductionDb))
                fault << "history frame { " << frame.inputPeakDb << ", " << frame.outputPeakDb << ", "
                      << frame.reductionDb << " }; ";
        });

        if (processor->getLatencySamples() < 0)
            fault << "negative latency; ";
    }

    // Every draw of the run comes from this one sequence, so an added or removed draw changes all
    // that follow it.
    std::mt19937 random;
    SoakTotals& totals;
    // The input stays as filled, for comparison; only work is handed to the processor.
    juce::AudioBuffer<float> input, work;
};

InputKind randomInputKind (SoakDriver& driver)
{
    // Out of 100 rolls: 45 noise, 15 silence, 12 denormal, 10 full scale, 10 at +24 dB and 8
    // non-finite. A roll of 60 is the first to give denormals.
    const auto roll = driver.uniform (0, 99);

    if (roll < 45) return InputKind::noise;
    if (roll < 60) return InputKind::silence;
    if (roll < 72) return InputKind::denormal;
    if (roll < 82) return InputKind::fullScale;
    if (roll < 92) return InputKind::plus24dB;
    return InputKind::nonFinite;
}

int randomBlockLength (SoakDriver& driver, int preparedSize)
{
    // Six draws in twenty give a special length, among them an empty block and ones longer than
    // the host announced; the rest stay within the prepared size.
    switch (driver.uniform (0, 19))
    {
        case 0: return 0;
        case 1: return 1;
        case 2: return 17;
        case 3: return 2027;
        case 4: return largestBlock;
        case 5: return 2 * preparedSize;
        default: return driver.uniform (1, preparedSize);
    }
}

void prepare (TarveloAudioProcessor& processor, double sampleRate, int blockSize)
{
    // Stores the rate and size that the processor's getters return. prepareToPlay does not do this
    // itself, so it comes first, as in a host.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void setLayout (TarveloAudioProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

void reportTotals (const char* what, const SoakTotals& totals, std::chrono::steady_clock::duration elapsed)
{
    std::cout << "[ soak     ] " << what << ": " << totals.blocks << " blocks, " << totals.seconds
              << " s of audio in " << std::chrono::duration<double> (elapsed).count() << " s; ceiling checked in "
              << totals.ceilingChecks << " blocks" << std::endl;
}
} // namespace

TEST (Soak, RandomHostBehaviourKeepsTheOutputCleanAndThePublishedValuesInRange)
{
    const double sampleRates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0,
                                 11025.0, 1234.5678, 200000.5 };
    const int preparedSizes[] { 32, 64, 128, 256, 441, 512, 1024, 4096, 8192 };
    constexpr int blocksPerRate = 1200 / iterationDivisor;

    SoakTotals totals;
    SoakDriver driver (20261213u, totals);
    // One processor lives through all the rates, so whatever one rate leaves behind meets the next
    // preparation.
    driver.processor = std::make_unique<TarveloAudioProcessor>();
    auto& processor = *driver.processor;
    const auto began = std::chrono::steady_clock::now();

    for (const auto sampleRate : sampleRates)
    {
        auto channels = driver.uniform (1, 2);
        auto preparedSize = preparedSizes[driver.uniform (0, std::size (preparedSizes) - 1)];
        setLayout (processor, channels);
        prepare (processor, sampleRate, preparedSize);

        for (int block = 0; block < blocksPerRate; ++block)
        {
            // One block in fifty on average is preceded by a new preparation, one by a restart and
            // two by a switch between realtime and offline.
            switch (driver.uniform (0, 49))
            {
                case 0: // prepared again, as some hosts do, without a release
                    preparedSize = preparedSizes[driver.uniform (0, std::size (preparedSizes) - 1)];
                    prepare (processor, sampleRate, preparedSize);
                    break;
                case 1: // stopped and started again, perhaps with another layout
                    processor.releaseResources();
                    channels = driver.uniform (1, 2);
                    setLayout (processor, channels);
                    prepare (processor, sampleRate, preparedSize);
                    break;
                case 2:
                case 3:
                    processor.setNonRealtime (! processor.isNonRealtime());
                    break;
                default:
                    break;
            }

            driver.changeSomeParameters();
            const auto length = randomBlockLength (driver, preparedSize);
            const auto kind = randomInputKind (driver);
            // Only a block with samples may be split, and about 15 in 100 of those are. The chance
            // is not drawn for an empty block.
            const auto fault = driver.runBlock (channels, length, kind, length > 0 && driver.chance (0.15));

            // Stops at the first fault, since later blocks would run on a state already known to
            // be bad.
            ASSERT_TRUE (fault.empty()) << "at " << sampleRate << " Hz, prepared for " << preparedSize << ", "
                                        << channels << " channels, block " << block << " of " << length
                                        << " samples, input kind " << static_cast<int> (kind) << ": " << fault;
        }
    }

    reportTotals ("host behaviour", totals, std::chrono::steady_clock::now() - began);
    EXPECT_GT (totals.blocks, 0);
}

// A host or controller thread automates every parameter through the
// host-notifying path while the audio thread runs.
TEST (Soak, ParametersAutomatedFromAnotherThreadWhileAudioRuns)
{
    constexpr int blockSize = 256;
    constexpr int numBlocks = 12000 / iterationDivisor;

    SoakTotals totals;
    SoakDriver driver (7u, totals);
    driver.processor = ProcessorTest::makePrepared (48000.0, blockSize);
    auto& processor = *driver.processor;
    const auto began = std::chrono::steady_clock::now();

    std::atomic<bool> stop { false };
    std::atomic<long> changes { 0 };

    std::thread automation ([&] {
        // A generator of its own, because the driver's is in use on the audio side and is not
        // synchronised. The seeds fix the values, but not the block in which a change lands.
        std::mt19937 random (99);
        auto& parameters = processor.getParameters();
        std::uniform_int_distribution<int> pick (0, parameters.size() - 1);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);

        while (! stop.load())
        {
            parameters[pick (random)]->setValueNotifyingHost (value (random));
            ++changes;

            // A short rest after every 16 changes, so that this thread does not take all the
            // processor time.
            if (changes.load() % 16 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::string fault;

    // Leaves the loop on a fault instead of asserting: returning from the test before the join
    // would destroy a running thread and end the program.
    for (int block = 0; block < numBlocks && fault.empty(); ++block)
    {
        const auto length = randomBlockLength (driver, blockSize);
        const auto kind = randomInputKind (driver);
        driver.fillInput (kind, 2, length);
        // The last argument says that settings may move during the call, which turns off the
        // bypass prediction and the ceiling check; the report therefore shows 0 ceiling checks.
        fault = driver.processAndCheck (2, 0, length, false);

        if (! fault.empty())
            fault = "block " + std::to_string (block) + ": " + fault;
    }

    stop = true;
    automation.join();

    reportTotals ("threaded automation", totals, std::chrono::steady_clock::now() - began);
    EXPECT_TRUE (fault.empty()) << fault;
    // Shows that the automation really ran alongside: more than one change for each block on
    // average.
    EXPECT_GT (changes.load(), numBlocks);
}
