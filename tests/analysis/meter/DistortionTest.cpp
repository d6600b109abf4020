// Distortion and noise figures on synthetic 32-bit float signals at 48000 and 96000 Hz: tones
// with harmonics of known levels, the same with white noise of known power, with and without
// A-weighting, and the marks of what limits a figure.

#include "analysis/meter/Distortion.h"
#include "analysis/meter/RealTransform.h"
#include "analysis/meter/WindowFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

struct Partial {
    int order;        // 1 the fundamental
    double levelDb;   // the fundamental in dBFS, the harmonics in dBc
};

struct Signal {
    double rate;
    double fundamentalHz;
    std::vector<Partial> partials;
    double noiseDbfs = -400;   // white noise's power against a full-scale sine's, over the whole band
    double clipAt = 0;         // > 0: samples limited to +-clipAt
    bool eightBit = false;     // quantised to 8-bit steps around 128, as the main window records
};

double fundamentalDbfs(const Signal& s) { return s.partials.front().levelDb; }

// Box-Muller on a 64-bit linear congruential sequence: the same noise on every library.
class Gaussian {
public:
    double next()
    {
        const double radius = std::sqrt(-2 * std::log(uniform()));
        return radius * std::cos(2 * std::numbers::pi * uniform());
    }

private:
    double uniform()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
    }
    std::uint64_t state_ = 7;
};

std::vector<float> samplesOf(const Signal& s, int count)
{
    const double fundamental = std::pow(10, fundamentalDbfs(s) / 20);
    // A full-scale sine's power is 1/2: noise of power P (in its units) has RMS sqrt(P / 2).
    const double noiseRms = std::sqrt(std::pow(10, s.noiseDbfs / 10) / 2);
    Gaussian gaussian;
    std::vector<float> samples(count);
    for (int n = 0; n < count; ++n) {
        double x = 0;
        for (const Partial& p : s.partials) {
            const double amplitude = p.order == 1 ? fundamental : fundamental * std::pow(10, p.levelDb / 20);
            x += amplitude * std::sin(2 * std::numbers::pi * p.order * s.fundamentalHz * n / s.rate + 0.4 * p.order);
        }
        x += noiseRms * gaussian.next();
        if (s.clipAt > 0) x = std::clamp(x, -s.clipAt, s.clipAt);
        if (s.eightBit) x = (std::clamp(std::round(128 + 127.5 * x), 0.0, 255.0) - 128) / 127.5;
        samples[n] = static_cast<float>(x);
    }
    return samples;
}

// The power average of `blocks` transforms of `size` points, one after the other, under the
// 7-term Blackman-Harris window, scaled so that a full-scale sine on a bin reads 1.
struct Spectrum {
    std::vector<double> power;
    double binHz;
    double noiseBandwidthBins;
};

Spectrum spectrumOf(const std::vector<float>& samples, double rate, int size, int blocks)
{
    const auto weights = windowWeights(WindowFunction::BlackmanHarris7, size);
    double sum = 0, squares = 0;
    for (const double w : weights) {
        sum += w;
        squares += w * w;
    }
    RealTransform transform(size);
    Spectrum spectrum{std::vector<double>(size / 2 + 1, 0.0), rate / size, size * squares / (sum * sum)};
    for (int b = 0; b < blocks; ++b) {
        for (int n = 0; n < size; ++n) transform.input()[n] = samples[b * size + n] * weights[n];
        transform.execute();
        for (int k = 0; k <= size / 2; ++k)
            spectrum.power[k] += std::norm(transform.output()[k]) * 4 / (sum * sum) / blocks;
    }
    return spectrum;
}

DistortionFigures measure(const Signal& s, int size, int blocks, DistortionSettings settings = {})
{
    const auto samples = samplesOf(s, size * blocks);
    const Spectrum spectrum = spectrumOf(samples, s.rate, size, blocks);
    const auto clipped = static_cast<std::uint64_t>(
        std::count_if(samples.begin(), samples.end(), [](float x) { return std::abs(x) >= 1.0f; }));
    return measureDistortion({spectrum.power, spectrum.binHz, spectrum.noiseBandwidthBins,
                              mainLobeHalfWidthBins(WindowFunction::BlackmanHarris7),
                              s.eightBit ? InputFormat::Unsigned8 : InputFormat::Float32, clipped},
                             settings);
}

// IEC 61672-1, written out here again: R_A(f)^2 with +2.00 dB.
double aWeight(double f)
{
    const double f2 = f * f;
    const double ra = 148693636.0 * f2 * f2 /
                      ((f2 + 424.36) * std::sqrt((f2 + 11599.29) * (f2 + 544496.41)) * (f2 + 148693636.0));
    return ra * ra * std::pow(10, 0.2);
}

double db(double powerRatio) { return 10 * std::log10(powerRatio); }

// The harmonics' power against the fundamental's, those up to highHz, each under weight(f).
template <typename Weight>
double harmonicsRatio(const Signal& s, double highHz, Weight weight)
{
    double ratio = 0;
    for (const Partial& p : s.partials)
        if (p.order > 1 && p.order * s.fundamentalHz <= highHz)
            ratio += std::pow(10, p.levelDb / 10) * weight(p.order * s.fundamentalHz);
    return ratio;
}

struct HarmonicCase {
    std::string name;
    Signal signal;
    int size;
};

void PrintTo(const HarmonicCase& c, std::ostream* os) { *os << c.name; }

class HarmonicLevels : public ::testing::TestWithParam<HarmonicCase> {};

// THD within 0.1 dB of the sum of the harmonics made (those above 20 kHz left out), each
// harmonic within 0.1 dB, the fundamental's frequency and level.
TEST_P(HarmonicLevels, ThdAndEachHarmonic)
{
    const HarmonicCase& c = GetParam();
    const Signal& s = c.signal;
    const DistortionFigures figures = measure(s, c.size, 1);
    ASSERT_TRUE(figures.found);
    EXPECT_NEAR(figures.fundamentalHz, s.fundamentalHz, 0.01);
    EXPECT_NEAR(figures.fundamentalDbfs.value, fundamentalDbfs(s), 0.01);
    const double expectedThd = db(harmonicsRatio(s, 20000, [](double) { return 1.0; }));
    EXPECT_NEAR(figures.thdDb.value, expectedThd, 0.1);
    EXPECT_NEAR(percentOfDb(figures.thdDb.value), 100 * std::pow(10, expectedThd / 20),
                100 * std::pow(10, expectedThd / 20) * 0.012);
    EXPECT_EQ(figures.thdDb.limits, 0u);
    for (const Partial& p : s.partials) {
        if (p.order == 1 || p.order * s.fundamentalHz > 20000) continue;
        const auto found = std::find_if(figures.harmonics.begin(), figures.harmonics.end(),
                                        [&](const Harmonic& h) { return h.order == p.order; });
        ASSERT_NE(found, figures.harmonics.end()) << "harmonic " << p.order;
        EXPECT_NEAR(found->levelDbc, p.levelDb, 0.1) << "harmonic " << p.order;
        EXPECT_NEAR(found->levelDbfs, fundamentalDbfs(s) + p.levelDb, 0.1) << "harmonic " << p.order;
        EXPECT_NEAR(found->frequencyHz, p.order * s.fundamentalHz, 0.1) << "harmonic " << p.order;
    }
    // 2 .. 10 as far as the band reaches, and no further.
    const int highest = std::min(10, static_cast<int>(20000 / s.fundamentalHz));
    ASSERT_FALSE(figures.harmonics.empty());
    EXPECT_EQ(figures.harmonics.back().order, highest);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, HarmonicLevels,
    ::testing::Values(
        // 0.001 %: one harmonic at -100 dBc.
        HarmonicCase{"Rate48000Thd0p001Percent", {48000, 1000, {{1, -1}, {2, -100}}}, 8192},
        HarmonicCase{"Rate48000SecondAndThird", {48000, 1000, {{1, -1}, {2, -60}, {3, -70}}}, 8192},
        HarmonicCase{"Rate48000FiveHarmonics", {48000, 1000, {{1, -6}, {2, -80}, {3, -75}, {5, -90}, {7, -95}, {10, -100}}}, 8192},
        // 10 %: -20 dBc.
        HarmonicCase{"Rate48000Thd10Percent", {48000, 997, {{1, -3}, {2, -20}}}, 8192},
        HarmonicCase{"Rate48000Thd10PercentSpread", {48000, 1000, {{1, -3}, {2, -23}, {3, -25}, {4, -40}, {5, -30}}}, 16384},
        HarmonicCase{"Rate96000Thd0p001Percent", {96000, 997, {{1, -1}, {2, -106}, {3, -108}, {9, -110}}}, 16384},
        HarmonicCase{"Rate96000SecondAndThird", {96000, 1000, {{1, -1}, {2, -60}, {3, -70}}}, 8192},
        // The 7th at 21 kHz lies above the band: not counted.
        HarmonicCase{"Rate96000AboveTheBand", {96000, 3000, {{1, -2}, {2, -50}, {6, -70}, {7, -40}}}, 16384},
        HarmonicCase{"Rate96000Thd10Percent", {96000, 1000, {{1, -1}, {3, -20.5}, {5, -40}}}, 8192}),
    [](const ::testing::TestParamInfo<HarmonicCase>& info) { return info.param.name; });

struct NoiseCase {
    std::string name;
    Signal signal;
    Weighting weighting;
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class NoiseLevels : public ::testing::TestWithParam<NoiseCase> {};

// THD+N and SNR within 0.2 dB of what the noise and harmonics made give over 20 Hz .. 20 kHz:
// white noise spreads its power evenly to half the rate, so the band holds its share; under
// A-weighting, that share weighed by the curve, integrated here in 0.25 Hz steps.
TEST_P(NoiseLevels, ThdnAndSnr)
{
    const NoiseCase& c = GetParam();
    const Signal& s = c.signal;
    DistortionSettings settings;
    settings.weighting = c.weighting;
    const DistortionFigures figures = measure(s, 8192, 16, settings);
    ASSERT_TRUE(figures.found);

    const auto weight = [&](double f) { return c.weighting == Weighting::A ? aWeight(f) : 1.0; };
    double bandShare = 0;
    constexpr double step = 0.25;
    for (double f = 20; f < 20000; f += step) bandShare += (weight(f) + weight(f + step)) / 2 * step;
    bandShare /= s.rate / 2;
    const double noise = std::pow(10, (s.noiseDbfs - fundamentalDbfs(s)) / 10) * bandShare;
    const double harmonics = harmonicsRatio(s, 20000, weight);

    EXPECT_NEAR(figures.snrDb.value, -db(noise), 0.2);
    EXPECT_NEAR(figures.thdnDb.value, db(noise + harmonics), 0.2);
    EXPECT_NEAR(figures.sinadDb.value, -db(noise + harmonics), 0.2);
    EXPECT_NEAR(figures.enobBits.value, (-db(noise + harmonics) - 1.76) / 6.02, 0.2 / 6.02);
    EXPECT_NEAR(percentOfDb(figures.thdnDb.value), 100 * std::sqrt(noise + harmonics),
                100 * std::sqrt(noise + harmonics) * 0.024);
    // THD counts the harmonics alone, unweighted, with the noise under them taken out.
    EXPECT_NEAR(figures.thdDb.value, db(harmonicsRatio(s, 20000, [](double) { return 1.0; })), 0.2);
    EXPECT_EQ(figures.weighting, c.weighting);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, NoiseLevels,
    ::testing::Values(
        NoiseCase{"Rate48000NoiseDominates", {48000, 1000, {{1, -1}, {2, -90}, {3, -95}}, -80}, Weighting::Z},
        NoiseCase{"Rate48000NoiseDominatesA", {48000, 1000, {{1, -1}, {2, -90}, {3, -95}}, -80}, Weighting::A},
        NoiseCase{"Rate48000HarmonicsDominate", {48000, 1000, {{1, -1}, {2, -60}, {3, -66}}, -90}, Weighting::Z},
        NoiseCase{"Rate48000HarmonicsDominateA", {48000, 1000, {{1, -1}, {2, -60}, {3, -66}}, -90}, Weighting::A},
        NoiseCase{"Rate96000LowNoise", {96000, 997, {{1, -1}, {2, -100}, {3, -105}}, -110}, Weighting::Z},
        NoiseCase{"Rate96000LowNoiseA", {96000, 997, {{1, -1}, {2, -100}, {3, -105}}, -110}, Weighting::A},
        NoiseCase{"Rate96000QuietTone", {96000, 2000, {{1, -30}, {2, -50}, {5, -55}}, -100}, Weighting::A}),
    [](const ::testing::TestParamInfo<NoiseCase>& info) { return info.param.name; });

// The fundamental named rather than the strongest: a weaker tone and its own harmonic.
TEST(Distortion, NamedFundamental)
{
    // 1 kHz at -1 dBFS; 1.5 kHz at -20 dBFS with its second harmonic at 3 kHz, -60 dBc.
    const Signal strong{48000, 1000, {{1, -1}}};
    const Signal weak{48000, 1500, {{1, -20}, {2, -60}}};
    auto samples = samplesOf(strong, 8192);
    const auto other = samplesOf(weak, 8192);
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] += other[n];
    const Spectrum spectrum = spectrumOf(samples, 48000, 8192, 1);
    const ToneSpectrum tone{spectrum.power, spectrum.binHz, spectrum.noiseBandwidthBins,
                            mainLobeHalfWidthBins(WindowFunction::BlackmanHarris7), InputFormat::Float32, 0};

    const DistortionFigures strongest = measureDistortion(tone, {});
    EXPECT_NEAR(strongest.fundamentalHz, 1000, 0.01);
    // The 1.5 kHz tone is not a harmonic of 1 kHz: noise to it, 19 dB under.
    EXPECT_NEAR(strongest.thdnDb.value, -19 + 10 * std::log10(1 + 1e-6), 0.05);

    const DistortionFigures named = measureDistortion(tone, {1500});
    EXPECT_NEAR(named.fundamentalHz, 1500, 0.01);
    EXPECT_NEAR(named.fundamentalDbfs.value, -20, 0.01);
    EXPECT_NEAR(named.thdDb.value, -60, 0.1);
    EXPECT_NEAR(named.sfdrDb.value, -19, 0.05);  // the stronger tone is the largest other component
    EXPECT_NEAR(strongest.sfdrDb.value, 19, 0.05);
}

TEST(Distortion, SilenceHasNoFundamental)
{
    const std::vector<double> silence(4097, 0.0);
    const DistortionFigures figures = measureDistortion({silence, 5.859375, 2.63, 7, InputFormat::Float32, 0}, {});
    EXPECT_FALSE(figures.found);
}

TEST(Distortion, RefusesSettingsWithoutABand)
{
    const std::vector<double> power(4097, 1e-12);
    const ToneSpectrum spectrum{power, 5.859375, 2.63, 7, InputFormat::Float32, 0};
    for (const DistortionSettings settings :
         {DistortionSettings{0, 20000, 20}, DistortionSettings{0, -1, 20000}, DistortionSettings{-5, 20, 20000},
          DistortionSettings{0, 20, 20}, DistortionSettings{0, 20, std::nan("")}})
        EXPECT_THROW(measureDistortion(spectrum, settings), std::invalid_argument);
}

struct LimitCase {
    std::string name;
    Signal signal;
    unsigned thdnLimits;   // on THD+N, SINAD, ENOB
    unsigned thdLimits;
    unsigned levelLimits;
    double thdnAtMostDb;   // THD+N at or below this
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class Limits : public ::testing::TestWithParam<LimitCase> {};

// What stands in a figure's way is marked on it, and only there: a pure float tone reads at
// the instrument's floor (and that floor lies under -130 dB), an 8-bit one at the 8-bit
// input's; a tone far above the floor carries no mark.
TEST_P(Limits, MarkedOnTheFiguresTheyLimit)
{
    const LimitCase& c = GetParam();
    const DistortionFigures figures = measure(c.signal, 8192, 1);
    ASSERT_TRUE(figures.found);
    EXPECT_EQ(figures.thdnDb.limits, c.thdnLimits);
    EXPECT_EQ(figures.sinadDb.limits, c.thdnLimits);
    EXPECT_EQ(figures.enobBits.limits, c.thdnLimits);
    EXPECT_EQ(figures.thdDb.limits, c.thdLimits);
    EXPECT_EQ(figures.fundamentalDbfs.limits, c.levelLimits);
    EXPECT_LE(figures.thdnDb.value, c.thdnAtMostDb);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, Limits,
    ::testing::Values(
        LimitCase{"FloatPureTone48000", {48000, 1000, {{1, -1}}}, kLimitInputFloor, kLimitInputFloor, 0, -130},
        LimitCase{"FloatPureTone96000", {96000, 997, {{1, -1}}}, kLimitInputFloor, kLimitInputFloor, 0, -130},
        LimitCase{"FloatQuietPureTone", {48000, 1000, {{1, -40}}}, kLimitInputFloor, kLimitInputFloor, 0, -130},
        LimitCase{"FloatToneWithHarmonic", {48000, 1000, {{1, -1}, {2, -100}}}, 0, 0, 0, -99},
        // Ideal 8 bits: 49.9 dB under a full-scale sine, 48.9 dB under one at -1 dBFS.
        LimitCase{"EightBitPureTone", {48000, 1000, {{1, -1}}, -400, 0, true}, kLimitInputFloor, kLimitInputFloor, 0, -47.5},
        LimitCase{"EightBitTenPercent", {48000, 1000, {{1, -1}, {2, -20}}, -400, 0, true}, 0, 0, 0, 0},
        // A sine of amplitude 1.25 cut at full scale.
        LimitCase{"ClippedFloatTone", {48000, 1000, {{1, 1.94}}, -400, 1.0}, kLimitClipping, kLimitClipping, kLimitClipping, 0},
        // 20 kHz lies past half of 32000 Hz: the band ends at 16 kHz.
        LimitCase{"BandPastNyquist", {32000, 1000, {{1, -1}, {2, -60}}}, kLimitBandPastNyquist, kLimitBandPastNyquist, 0, 0},
        // 60 Hz is 10 bins of 5.86 Hz: fewer than the 14 that keep the lobes of 7 bins apart.
        LimitCase{"FewPeriods", {48000, 60, {{1, -1}, {2, -60}}}, kLimitFewPeriods, kLimitFewPeriods, kLimitFewPeriods, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(Distortion, BandCutAtHalfTheRate)
{
    const DistortionFigures figures = measure({32000, 1000, {{1, -1}, {2, -60}, {15, -40}}}, 8192, 1);
    EXPECT_DOUBLE_EQ(figures.bandHighHz, 16000);
    // The harmonics end at the 10th, 10 kHz, within the band.
    EXPECT_EQ(figures.harmonics.back().order, 10);
    EXPECT_NEAR(figures.thdDb.value, -60, 0.1);
    // The 15th, at 15 kHz, lies in the band: THD+N holds it.
    EXPECT_NEAR(figures.thdnDb.value, 10 * std::log10(1e-4 + 1e-6), 0.1);
}

// The curve's published values (IEC 61672-1, table 3), within their stated decimals.
TEST(Distortion, AWeightingCurve)
{
    const struct {
        double hz;
        double db;
        double tolerance;  // the table's decimal; at 20 Hz the rounded pole frequencies add 0.1 dB
    } points[] = {{20, -50.5, 0.15}, {100, -19.1, 0.05}, {1000, 0.0, 0.05}, {2000, 1.2, 0.05},
                  {4000, 1.0, 0.05}, {10000, -2.5, 0.05}, {20000, -9.3, 0.05}};
    for (const auto& p : points)
        EXPECT_NEAR(10 * std::log10(aWeightingPowerGain(p.hz)), p.db, p.tolerance) << p.hz;
}

} // namespace
} // namespace quavera::meter
