/*
 * Amplitude arithmetic for gains and peaks, with 1.0 as full scale; the guard tests its factor as
 * the float a scaled peak becomes.
 */
#include "level.h"

#include <cmath>
#include <cstdio>

#include "file_types.h"

namespace resample {

double gain_factor(double db) { return std::pow(10.0, db / 20.0); }

double guarded_factor(double factor, double peak, double ceiling) {
    const auto scaled = [peak](double f) { return static_cast<double>(static_cast<float>(peak * f)); };
    // A peak of 0 ends here, before the division below could divide by it.
    if (peak == 0.0 || scaled(factor) <= ceiling)
        return factor;
    // The quotient may round a float's step above the ceiling: stepped
    // down until it does not.
    double f = ceiling / peak;
    while (scaled(f) > ceiling)
        f = std::nextafter(f, 0.0);
    return f;
}

double clip_ceiling(int subtype) {
    const int bits = pcm_bits(subtype);
    if (bits == 0)
        return 1.0;
    const double scale = std::ldexp(1.0, bits - 1);
    // For 16 bits this is 32767 / 32768: two's complement ends one step short of full scale on the
    // positive side.
    return (scale - 1.0) / scale;
}

std::string describe_dbfs(double level) {
    if (level <= 0.0)
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dBFS", 20.0 * std::log10(level));
    return text;
}

}  // namespace resample
