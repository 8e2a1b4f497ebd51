// TPDF dither for integer output: before rounding, each sample gets the sum
// of two independent values, each uniform over one output step centred on
// zero, so that the rounding error is noise independent of the signal
// instead of distortion that follows it.
//
// The values come from a 64-bit SplitMix generator per channel, its start
// fixed by the file's seed and the channel's index: the same input always
// gives the same output, whatever the blocks it is written in, no two
// channels share noise, and neither do two files (stems mixed later would
// otherwise add their dither coherently, 6 dB instead of 3 dB per doubling).
#ifndef QUILVANE_RESAMPLE_DITHER_H
#define QUILVANE_RESAMPLE_DITHER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace resample {

enum class DitherChoice { kAuto, kNone, kTpdf };

// Whether integer output of libsndfile subtype `subtype` is dithered: kAuto
// dithers 8- and 16-bit PCM, kTpdf integer PCM of any width. (Samples that
// already have values of the output's, integers copied at the input's rate
// to a width no smaller, never reach the rounding.)
bool dither_wanted(DitherChoice choice, int subtype);

// SplitMix64's output function: a bijection of 64-bit words that mixes
// every bit into every other.
inline std::uint64_t splitmix_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// The seed of input that cannot be read twice (a pipe): the same for all.
constexpr std::uint64_t kStreamDitherSeed = 0x7175696C76616E65u;

// The seed of a file's dither from its content: each 8-byte little-endian
// word of the file from its first byte (the last one padded with zero
// bytes) folded in as h = mix(h ^ word) from h = 0, then its length in bytes
// the same way. Reads the descriptor with pread, so its offset is left
// alone; returns kStreamDitherSeed for one that cannot be read so (a pipe).
std::uint64_t dither_seed_of(int fd);

class TpdfDither {
public:
    // Channel c starts its generator at mix(seed + c x 0x9E3779B97F4A7C15).
    TpdfDither(int channels, std::uint64_t seed);
    // The generators as they stand after `frame` frames: each value steps a
    // channel's generator twice, so frame k's come from its start plus 2k
    // steps. Pieces of a stream dithered apart get the stream's own noise.
    TpdfDither(int channels, std::uint64_t seed, std::int64_t frame);
    // The next value for `channel`, in output steps: within [-1, 1), of
    // triangular density. Inline: it is drawn for every sample written.
    double next(int channel) {
        std::uint64_t &state = state_[static_cast<std::size_t>(channel)];
        const double a = uniform(state);
        const double b = uniform(state);
        return a + b - 1.0;
    }

    static constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;

private:
    // A uniform value in [0, 1) from the top 53 bits of the next word (as a
    // signed word: exactly the same value, converted in one instruction).
    static double uniform(std::uint64_t &state) {
        state += kGolden;
        return static_cast<double>(static_cast<std::int64_t>(splitmix_mix(state) >> 11)) * 0x1.0p-53;
    }

    std::vector<std::uint64_t> state_;
};

}  // namespace resample

#endif
