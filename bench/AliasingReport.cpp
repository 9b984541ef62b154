/*
 * Feeds a test sine through the processor, measures single frequencies in the settled output with
 * a direct DFT and prints the strongest unwanted one for each setting as a Markdown table. Each
 * cell is one strongestAliasDb call that builds a fresh processor, so no filter state carries over
 * from one cell to the next. The result is exact only while the tone falls on a bin and the output
 * is cut to whole periods.
 */
#include "AliasingReport.h"

#include "BenchProcessor.h"

#include <cmath>
#include <complex>
#include <vector>

namespace AliasingReport
{
namespace
{
// 5 kHz at 48 kHz repeats every 48 samples, so once the filters have settled
// the output is periodic too and all its content sits on multiples of 1 kHz:
// a DFT at those frequencies has no leakage and needs no window.
constexpr int period = 48;
constexpr double binHz = BenchProcessor::sampleRate / period;
constexpr int fundamentalBin = 5;
constexpr int settleBlocks = 200;
constexpr int measuredBlocks = 94; // about one second; trimmed to whole periods

std::vector<float> render (int oversamplingIndex, int filterType)
{
    auto processor = BenchProcessor::make ({ { ParamID::oversamplingRT, static_cast<float> (oversamplingIndex) },
                                             { ParamID::filterType, static_cast<float> (filterType) },
                                             { ParamID::mode, 2.0f },
                                             { ParamID::clipLevel, -6.0f } });
    juce::AudioBuffer<float> buffer (2, BenchProcessor::blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    long long position = 0;

    for (int block = 0; block < settleBlocks + measuredBlocks; ++block)
    {
        for (int i = 0; i < BenchProcessor::blockSize; ++i, ++position)
        {
            // Reducing the integer position first gives every period identical samples, however
            // long the run: position 50 yields 250 % 48 = 10, the same as position 2.
            const auto phase = static_cast<double> ((position * fundamentalBin) % period) / period;
            const auto x = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * phase));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        processor->processBlock (buffer, midi);

        if (block >= settleBlocks)
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + BenchProcessor::blockSize);
    }

    // 94 blocks of 512 are 48128 samples; dropping the last 32 leaves 1002 whole periods, without
    // which the bins would leak into each other.
    output.resize (output.size() - output.size() % period);
    return output;
}

double amplitude (const std::vector<float>& signal, int bin)
{
    std::complex<double> sum;

    for (size_t n = 0; n < signal.size(); ++n)
        sum += static_cast<double> (signal[n]) * std::polar (1.0, -juce::MathConstants<double>::twoPi * bin * static_cast<double> (n % period) / period);

    // A real sine splits evenly between a bin and its mirror image, so one side is doubled; DC has
    // no mirror.
    const auto scale = bin == 0 ? 1.0 : 2.0;
    return scale * std::abs (sum) / static_cast<double> (signal.size());
}
} // namespace

double strongestAliasDb (int oversamplingIndex, int filterType)
{
    const auto output = render (oversamplingIndex, filterType);
    const auto fundamental = amplitude (output, fundamentalBin);
    double strongest = 0.0;

    // Covers bins 0 to 19 without 5, 10 and 15. DC is let back in, because 0 % 5 is 0 but an
    // offset is no harmonic.
    for (int bin = 0; bin * binHz < 20000.0; ++bin)
        if (bin % fundamentalBin != 0 || bin == 0)
            strongest = std::max (strongest, amplitude (output, bin));

    // The floor keeps log10 finite when no other component is found at all.
    return 20.0 * std::log10 (std::max (strongest, 1.0e-15) / fundamental);
}

void printTable (std::ostream& out)
{
    out << "\n| filters | x1 | x4 | x16 | x64 |\n|---|---|---|---|---|\n";

    for (int family = 0; family < 2; ++family)
    {
        out << "| " << BenchProcessor::familyName (family) << " |";

        for (const int index : { 0, 2, 4, 6 })
            out << ' ' << juce::String (strongestAliasDb (index, family), 1) << " dB |";

        out << '\n';
    }
}
} // namespace AliasingReport
