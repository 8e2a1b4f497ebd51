// Conversion of sample arrays between 16-bit or 32-bit integers and floats.
// Full scale is [-1, 1): the most negative integer maps to exactly -1.0.
// Elements are handled in increasing order, each read before it is written,
// so that the narrowing and same-width conversions also work in place.
#include <cmath>
#include <climits>

#include "frame/internal.h"

extern "C" void src_short_to_float_array(const short *in, float *out, int len) {
    for (int i = 0; i < len; ++i)
        out[i] = static_cast<float>(static_cast<double>(in[i]) * 0x1p-15);
}

extern "C" void src_float_to_short_array(const float *in, short *out, int len) {
    for (int i = 0; i < len; ++i) {
        const float x = in[i] * 32768.0f;
        if (x >= 32767.0f)
            out[i] = 32767;
        else if (x <= -32768.0f)
            out[i] = -32768;
        else if (std::isnan(x))
            out[i] = 0;  // no sample value to keep: silence
        else
            out[i] = static_cast<short>(std::lrintf(x));
    }
}

extern "C" void src_int_to_float_array(const int *in, float *out, int len) {
    for (int i = 0; i < len; ++i)
        out[i] = static_cast<float>(static_cast<double>(in[i]) * 0x1p-31);
}

extern "C" void src_float_to_int_array(const float *in, int *out, int len) {
    for (int i = 0; i < len; ++i) {
        const double x = static_cast<double>(in[i]) * 2147483648.0;
        if (x >= 2147483647.0)
            out[i] = INT_MAX;
        else if (x <= -2147483648.0)
            out[i] = INT_MIN;
        else if (std::isnan(x))
            out[i] = 0;  // no sample value to keep: silence
        else
            out[i] = static_cast<int>(std::lrint(x));
    }
}
