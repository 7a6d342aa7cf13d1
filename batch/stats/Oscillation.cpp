/*
 * Finds the dominant cycle of a run's fish counts from a zero-padded periodogram of the detrended
 * series and measures its swing window by window. It also finds the sharks' lag from a
 * cross-correlation. Detrended feeds Spectrum, which runs a RealTransform that owns a KissFFT
 * configuration for its lifetime. The one forward transform serves both species' spectra, and a
 * separate inverse transform turns their product back into the correlation.
 */
#include "Oscillation.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace kelvane::stats {

namespace {

// The counts less their least-squares line; empty when nothing is left (a constant or exactly
// straight series has no cycle to find).
std::vector<float> Detrended(std::span<const std::int32_t> counts) {
    const auto n = static_cast<double>(counts.size());
    // The times 0 .. n-1 have mean (n-1)/2, e.g. 1.5 for four counts.
    const double tMean = (n - 1) / 2;
    double xMean = 0;
    for (const std::int32_t x : counts) {
        xMean += x;
    }
    xMean /= n;
    double covariance = 0;
    double spread = 0;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        const double dt = static_cast<double>(t) - tMean;
        covariance += dt * (counts[t] - xMean);
        spread += dt * dt;
    }
    // A single count has no spread in time, so it is given no slope.
    const double slope = spread > 0 ? covariance / spread : 0;
    std::vector<float> residuals(counts.size());
    double largest = 0;
    // Starts at 1 so that an all-zero series compares its residuals against 1e-9 rather than 0.
    double scale = 1;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        const double r = counts[t] - (xMean + slope * (static_cast<double>(t) - tMean));
        residuals[t] = static_cast<float>(r);
        largest = std::max(largest, std::abs(r));
        scale = std::max(scale, std::abs(static_cast<double>(counts[t])));
    }
    // Residuals within rounding of the largest count count as none: a flat or exactly straight
    // series comes back empty.
    if (largest <= 1e-9 * scale) {
        residuals.clear();
    }
    return residuals;
}

// One real transform of a fixed size, forward or inverse, over KissFFT.
class RealTransform {
public:
    RealTransform(std::size_t size, bool inverse)
        : config_(kiss_fftr_alloc(static_cast<int>(size), inverse ? 1 : 0, nullptr, nullptr)) {
        if (config_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~RealTransform() { kiss_fftr_free(config_); }
    RealTransform(const RealTransform&) = delete;
    RealTransform& operator=(const RealTransform&) = delete;

    kiss_fftr_cfg Config() const { return config_; }

private:
    kiss_fftr_cfg config_;
};

// The spectrum of `series` zero-padded to `size`: size / 2 + 1 bins.
std::vector<kiss_fft_cpx> Spectrum(const RealTransform& forward, const std::vector<float>& series,
                                   std::size_t size) {
    std::vector<float> padded(size, 0.0F);
    std::copy(series.begin(), series.end(), padded.begin());
    // A real transform of size points gives size/2+1 complex bins: bin 0 is the mean and bin
    // size/2 the Nyquist bin.
    std::vector<kiss_fft_cpx> bins(size / 2 + 1);
    kiss_fftr(forward.Config(), padded.data(), bins.data());
    return bins;
}

double Power(const kiss_fft_cpx& bin) {
    return static_cast<double>(bin.r) * bin.r + static_cast<double>(bin.i) * bin.i;
}

}  // namespace

Oscillation AnalyseOscillation(std::span<const std::int32_t> fish,
                               std::span<const std::int32_t> sharks) {
    Oscillation result;
    const std::size_t n = fish.size();
    if (n < 4 || sharks.size() != n) {
        return result;  // not even two cycles of two chronons
    }
    const std::vector<float> fishLine = Detrended(fish);
    if (fishLine.empty()) {
        return result;
    }
    std::size_t size = 2;
    // The smallest power of two at or above 4n, e.g. n = 100 gives 512.
    while (size < 4 * n) {
        size *= 2;
    }
    const RealTransform forward(size, false);
    const std::vector<kiss_fft_cpx> fishBins = Spectrum(forward, fishLine, size);
    std::size_t peak = 1;
    // Bin 0 is the mean, zero after detrending, and size/2 is the Nyquist bin, so the search
    // covers bins 1 .. size/2-1.
    for (std::size_t k = 2; k < size / 2; ++k) {
        if (Power(fishBins[k]) > Power(fishBins[peak])) {
            peak = k;
        }
    }
    // Bin k of a size-point transform is a period of size/k chronons: size 512 with a peak at bin
    // 8 gives 64.
    const double period = static_cast<double>(size) / static_cast<double>(peak);
    // With n = 100, a 64-chronon period needs 3*64 = 192 chronons, more than 100, so no period is
    // given.
    if (peak == 1 || peak + 1 == size / 2 ||
        kOscillationPeriods * period > static_cast<double>(n)) {
        return result;  // at the grid's edge, or too few cycles in the series
    }
    result.period = period;

    const auto window = static_cast<std::size_t>(std::llround(period));
    double swings = 0;
    // Only full windows count, and a tail shorter than one period is left out: with n = 100, a
    // period of 30.1 rounds to 30 and gives 3 windows.
    const std::size_t windows = n / window;
    for (std::size_t w = 0; w < windows; ++w) {
        const auto [low, high] =
            std::minmax_element(fish.begin() + static_cast<std::ptrdiff_t>(w * window),
                                fish.begin() + static_cast<std::ptrdiff_t>((w + 1) * window));
        // The swings use the raw counts, not the detrended residuals.
        swings += *high - *low;
    }
    result.amplitude = swings / static_cast<double>(windows);

    const std::vector<float> sharkLine = Detrended(sharks);
    if (sharkLine.empty()) {
        return result;
    }
    // conj(F) * S transforms back to sum over t of fish(t) * sharks(t + m) at index m (mod
    // size); the padding to four times the series keeps the shifts asked for from wrapping.
    std::vector<kiss_fft_cpx> cross = Spectrum(forward, sharkLine, size);
    for (std::size_t k = 0; k < cross.size(); ++k) {
        const std::complex<float> product =
            std::conj(std::complex<float>(fishBins[k].r, fishBins[k].i)) *
            std::complex<float>(cross[k].r, cross[k].i);
        cross[k] = {product.real(), product.imag()};
    }
    std::vector<float> correlation(size);
    const RealTransform inverse(size, true);
    // KissFFT's inverse is unscaled, multiplying every value by size; only the shift of the
    // maximum is used, so the scale does not matter.
    kiss_fftri(inverse.Config(), cross.data(), correlation.data());
    // Searches shifts from -floor(period/2) to +floor(period/2), e.g. -12 .. 12 for a period of
    // 25.6.
    const auto reach = static_cast<std::int64_t>(std::floor(period / 2));
    std::int64_t best = -reach;
    // Negative shifts sit at the end of the circular result, at index size + m.
    auto at = [&](std::int64_t m) {
        return correlation[static_cast<std::size_t>(m < 0 ? static_cast<std::int64_t>(size) + m
                                                          : m)];
    };
    for (std::int64_t m = -reach + 1; m <= reach; ++m) {
        // The strict comparison keeps the most negative of equal maxima.
        if (at(m) > at(best)) {
            best = m;
        }
    }
    result.lag = static_cast<std::int32_t>(best);
    return result;
}

}  // namespace kelvane::stats
