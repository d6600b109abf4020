#include "analysis/meter/Distortion.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/meter/Readouts.h"

namespace quavera::meter {

namespace {

constexpr int kNoOwner = -1;
constexpr int kFundamental = 1;  // owners: 1 the fundamental, 2 .. 10 its harmonics

// A figure stands at the input's floor when that floor holds a tenth of its power or more:
// the input alone would then move it by 0.4 dB or more.
constexpr double kFloorMargin = 10.0;

// The quantising noise of the input over the whole band to half the rate, in units of a
// full-scale sine's power, against a tone of power tonePower: a step of q full scale has
// q^2/12 mean square, a full-scale sine 1/2. 8-bit: q = 1/127.5, whatever the tone. Float:
// a 24-bit mantissa, whose step near the tone's peak is at most 2^-23 of its amplitude.
double inputFloorAgainstTone(InputFormat format, double tonePower)
{
    if (format == InputFormat::Unsigned8) {
        constexpr double step = 1.0 / 127.5;
        return step * step / 6.0 / tonePower;
    }
    const double relativeStep = std::ldexp(1.0, -23);
    return relativeStep * relativeStep / 6.0;
}

struct Lobe {
    int first;
    int last;
};

double ratioDb(double powerRatio)
{
    return powerRatio > 0 ? 10 * std::log10(powerRatio) : kSilenceDb;
}

class Measurement {
public:
    Measurement(const ToneSpectrum& spectrum, const DistortionSettings& settings)
        : p_(spectrum.power), binHz_(spectrum.binHz), halfWidth_(spectrum.mainLobeHalfWidthBins),
          settings_(settings), lastBin_(static_cast<int>(p_.size()) - 1), owner_(p_.size(), kNoOwner),
          weight_(p_.size(), 1.0)
    {
        if (settings.weighting == Weighting::A)
            for (int k = 0; k <= lastBin_; ++k) weight_[k] = aWeightingPowerGain(k * binHz_);
    }

    DistortionFigures run(const ToneSpectrum& spectrum)
    {
        DistortionFigures figures;
        figures.weighting = settings_.weighting;
        figures.format = spectrum.format;
        if (lastBin_ < 2 || !(binHz_ > 0)) return figures;
        const double nyquist = lastBin_ * binHz_;
        const bool pastNyquist = settings_.bandHighHz > nyquist;
        figures.bandLowHz = settings_.bandLowHz;
        figures.bandHighHz = std::min(settings_.bandHighHz, nyquist);
        lowBin_ = std::max(1, static_cast<int>(std::ceil(figures.bandLowHz / binHz_ - 1e-9)));
        highBin_ = std::min(lastBin_, static_cast<int>(std::floor(figures.bandHighHz / binHz_ + 1e-9)));
        if (lowBin_ > highBin_) return figures;

        const int peak = peakBin();
        if (peak < 0) return figures;
        const Lobe fundamental = claim(peak, kFundamental);
        double sum = 0, moment = 0;
        for (int k = fundamental.first; k <= fundamental.last; ++k) {
            sum += p_[k];
            moment += k * p_[k];
        }
        const double enbw = spectrum.noiseBandwidthBins;
        const double tonePower = sum / enbw;
        figures.found = true;
        figures.fundamentalHz = moment / sum * binHz_;

        std::vector<Lobe> lobes{fundamental};
        for (int order = 2; order <= kHighestHarmonic; ++order) {
            const double hz = order * figures.fundamentalHz;
            const int centre = static_cast<int>(std::lround(hz / binHz_));
            if (hz > figures.bandHighHz || centre + halfWidth_ > lastBin_) break;
            lobes.push_back(claim(centre, order));
        }

        // Noise: the band's bins no component claims, and under each lobe the mean of the free
        // bins beside it. THD+N takes the harmonics' lobes as they are (their noise with them).
        double freeNoise = 0;
        for (int k = lowBin_; k <= highBin_; ++k)
            if (owner_[k] == kNoOwner) freeNoise += p_[k] * weight_[k];
        double distortion = 0;
        double underFundamental = 0;
        double underHarmonics = 0;
        double harmonicsPower = 0;
        for (std::size_t i = 0; i < lobes.size(); ++i) {
            const int owner = i == 0 ? kFundamental : static_cast<int>(i) + 1;
            const double beside = meanBeside(lobes[i]);
            double lobeSum = 0;
            int lobeBins = 0;
            double under = 0;
            double inBand = 0;
            for (int k = lobes[i].first; k <= lobes[i].last; ++k) {
                if (owner_[k] != owner) continue;
                lobeSum += p_[k];
                ++lobeBins;
                if (k >= lowBin_ && k <= highBin_) {
                    under += beside * weight_[k];
                    inBand += p_[k] * weight_[k];
                }
            }
            if (owner == kFundamental) {
                underFundamental = under;
                continue;
            }
            underHarmonics += under;
            distortion += inBand;
            // A harmonic counts once its lobe holds twice the noise expected there: the noise
            // alone would give every lobe a little, above or below its mean, and THD would sum
            // the noise's ups. Under that it reads as the noise under its lobe, not counted.
            const double lobeNoise = beside * lobeBins;
            const bool underNoise = lobeSum <= 2 * lobeNoise;
            const double power = (underNoise ? lobeNoise : lobeSum - lobeNoise) / enbw;
            if (!underNoise) harmonicsPower += power;
            figures.harmonics.push_back({owner, owner * figures.fundamentalHz, levelDb(power),
                                         levelDb(power) - levelDb(tonePower), underNoise});
        }
        const double residual = (distortion + freeNoise + underFundamental) / enbw;
        const double noise = (freeNoise + underFundamental + underHarmonics) / enbw;

        const double bandBins = highBin_ - lowBin_ + 1;
        double bandWeight = 0;
        for (int k = lowBin_; k <= highBin_; ++k) bandWeight += weight_[k];
        const double floor = inputFloorAgainstTone(spectrum.format, tonePower);
        const double floorZ = floor * bandBins / lastBin_;
        const double floorWeighted = floor * bandWeight / lastBin_;

        unsigned common = 0;
        if (spectrum.clippedSamples > 0) common |= kLimitClipping;
        if (spectrum.lostFrames > 0) common |= kLimitLostAudio;
        if (figures.fundamentalHz / binHz_ < 2.0 * halfWidth_) common |= kLimitFewPeriods;
        const unsigned banded = common | (pastNyquist ? kLimitBandPastNyquist : 0u);
        const auto atFloor = [](double ratio, double floorRatio) {
            return ratio < kFloorMargin * floorRatio ? kLimitInputFloor : 0u;
        };

        figures.fundamentalDbfs = {levelDb(tonePower), common};
        const double thd = harmonicsPower / tonePower;
        figures.thdDb = {ratioDb(thd), banded | atFloor(thd, floorZ)};
        const double thdn = residual / tonePower;
        const unsigned thdnLimits = banded | atFloor(thdn, floorWeighted);
        figures.thdnDb = {ratioDb(thdn), thdnLimits};
        figures.sinadDb = {-ratioDb(thdn), thdnLimits};
        figures.enobBits = {(-ratioDb(thdn) - 1.76) / 6.02, thdnLimits};
        const double snr = noise / tonePower;
        figures.snrDb = {-ratioDb(snr), banded | atFloor(snr, floorWeighted)};
        const double spur = strongestSpur(lobes) / enbw / tonePower;
        figures.sfdrDb = {-ratioDb(spur), banded | atFloor(spur, floorZ)};
        return figures;
    }

private:
    // The fundamental's largest bin: near the frequency named, or the largest in the band
    // (from the lobe's width up, so that a constant's lobe is not taken for a tone).
    int peakBin() const
    {
        int from = std::max(lowBin_, halfWidth_);
        int to = highBin_;
        if (settings_.fundamentalHz > 0) {
            const int centre = static_cast<int>(std::lround(settings_.fundamentalHz / binHz_));
            from = std::max(1, centre - halfWidth_);
            to = std::min(lastBin_, centre + halfWidth_);
        }
        int peak = -1;
        double largest = 1e-20;  // kSilenceDb: nothing to measure below it
        for (int k = from; k <= to; ++k)
            if (p_[k] > largest) {
                largest = p_[k];
                peak = k;
            }
        return peak;
    }

    // The lobe around centre, its free bins given to owner.
    Lobe claim(int centre, int owner)
    {
        const Lobe lobe{std::max(0, centre - halfWidth_), std::min(lastBin_, centre + halfWidth_)};
        for (int k = lobe.first; k <= lobe.last; ++k)
            if (owner_[k] == kNoOwner) owner_[k] = owner;
        return lobe;
    }

    // The mean power of the free bins within a lobe's width either side of it (the band's
    // free bins when none are free there).
    double meanBeside(Lobe lobe) const
    {
        double sum = 0;
        int count = 0;
        const auto take = [&](int from, int to) {
            for (int k = std::max(1, from); k <= std::min(lastBin_, to); ++k)
                if (owner_[k] == kNoOwner) {
                    sum += p_[k];
                    ++count;
                }
        };
        take(lobe.first - halfWidth_, lobe.first - 1);
        take(lobe.last + 1, lobe.last + halfWidth_);
        if (count == 0) take(lowBin_, highBin_);
        return count > 0 ? sum / count : 0.0;
    }

    // The power (times the noise bandwidth) of the strongest component in the band other
    // than the fundamental: a harmonic's lobe, or a lobe's width around the largest free bin.
    double strongestSpur(const std::vector<Lobe>& lobes) const
    {
        int largest = -1;
        for (int k = lowBin_; k <= highBin_; ++k)
            if (owner_[k] != kFundamental && (largest < 0 || p_[k] > p_[largest])) largest = k;
        if (largest < 0) return 0;
        const int owner = owner_[largest];
        const Lobe lobe = owner == kNoOwner
                              ? Lobe{std::max(1, largest - halfWidth_), std::min(lastBin_, largest + halfWidth_)}
                              : lobes[owner - 1];
        double sum = 0;
        for (int k = lobe.first; k <= lobe.last; ++k)
            if (owner_[k] != kFundamental && (owner == kNoOwner || owner_[k] == owner)) sum += p_[k];
        return sum;
    }

    std::span<const double> p_;
    double binHz_;
    int halfWidth_;
    DistortionSettings settings_;
    int lastBin_;
    int lowBin_ = 0;
    int highBin_ = 0;
    std::vector<int> owner_;
    std::vector<double> weight_;
};

} // namespace

std::string_view weightingName(Weighting weighting)
{
    return weighting == Weighting::A ? "A" : "Z";
}

double aWeightingPowerGain(double hz)
{
    const double f2 = hz * hz;
    const double ra = 12194.0 * 12194.0 * f2 * f2 /
                      ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                       (f2 + 12194.0 * 12194.0));
    return ra * ra * std::pow(10.0, 2.00 / 10);
}

double percentOfDb(double db)
{
    return 100 * std::pow(10.0, db / 20);
}

DistortionFigures measureDistortion(const ToneSpectrum& spectrum, const DistortionSettings& settings)
{
    if (!(settings.bandLowHz >= 0) || !(settings.bandHighHz > settings.bandLowHz) ||
        !std::isfinite(settings.bandHighHz))
        throw std::invalid_argument("the band must run from 0 Hz or more up to a higher frequency");
    if (!(settings.fundamentalHz >= 0) || !std::isfinite(settings.fundamentalHz))
        throw std::invalid_argument("the fundamental must be 0 (the strongest) or a frequency");
    return Measurement(spectrum, settings).run(spectrum);
}

} // namespace quavera::meter
