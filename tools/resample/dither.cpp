#include "dither.h"

#include <sndfile.h>

#include "file_types.h"

namespace resample {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;

// SplitMix64's output function: a bijection of 64-bit words that mixes
// every bit into every other.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// A uniform value in [0, 1) from the top 53 bits of the next word.
double uniform(std::uint64_t &state) {
    state += kGolden;
    return static_cast<double>(mix(state) >> 11) * 0x1.0p-53;
}


}  // namespace

bool dither_wanted(DitherChoice choice, int subtype) {
    const int bits = pcm_bits(subtype);
    switch (choice) {
    case DitherChoice::kNone: return false;
    case DitherChoice::kTpdf: return bits > 0;
    case DitherChoice::kAuto: return bits > 0 && bits <= 16;
    }
    return false;
}

TpdfDither::TpdfDither(int channels) : state_(static_cast<size_t>(channels)) {
    // Each channel starts at a point of the generator's cycle scattered by
    // the mixing function, so the channels' sequences do not overlap in any
    // length of audio.
    for (size_t c = 0; c < state_.size(); ++c)
        state_[c] = mix(0x7175696C76616E65u + c * kGolden);
}

double TpdfDither::next(int channel) {
    std::uint64_t &state = state_[static_cast<size_t>(channel)];
    const double a = uniform(state);
    const double b = uniform(state);
    return a + b - 1.0;
}

}  // namespace resample
