/*
 * Measures how closely samples follow a sine of known frequency. A first pass over the data sums
 * the products for the fit, a small solver turns them into three coefficients, and a second pass
 * rebuilds the sine to split the energy into signal and residue.
 */
#include "tone_fit.h"

#include <cmath>
#include <numbers>

namespace resample {

double tone_snr_db(const float *data, std::size_t count, std::size_t stride, double frequency) {
    // Three unknown coefficients need at least three samples.
    if (count < 3)
        return 0.0;
    // Least squares on the basis cos, sin, 1: the 3x3 normal equations,
    // solved by Cramer's rule (they are well conditioned over many periods).
    const double w = 2.0 * std::numbers::pi * frequency;
    double g[3][3] = {}, b[3] = {};
    for (std::size_t n = 0; n < count; ++n) {
        const double t = w * static_cast<double>(n);
        const double v[3] = {std::cos(t), std::sin(t), 1.0};
        const double y = data[n * stride];
        for (int i = 0; i < 3; ++i) {
            b[i] += v[i] * y;
            for (int j = 0; j < 3; ++j)
                g[i][j] += v[i] * v[j];
        }
    }
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(g);
    double c[3];
    for (int k = 0; k < 3; ++k) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = j == k ? b[i] : g[i][j];
        c[k] = det(m) / d;
    }
    double signal = 0.0, noise = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double t = w * static_cast<double>(n);
        const double tone = c[0] * std::cos(t) + c[1] * std::sin(t);
        // The fitted offset c[2] leaves the residue but is not added to the signal, so a constant
        // shift counts as neither.
        const double r = data[n * stride] - tone - c[2];
        signal += tone * tone;
        noise += r * r;
    }
    // A power ratio of 1e20 is 200 dB, hence the cap; the test also keeps zero noise out of the
    // division.
    if (noise <= signal * 1e-20)
        return 200.0;
    return 10.0 * std::log10(signal / noise);
}

}  // namespace resample
