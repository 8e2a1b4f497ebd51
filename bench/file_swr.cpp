// A whole-file converter built on libswresample's soxr engine, the yardstick
// for quilvane-resample's whole-process time (scripts/bench-files). It does
// what a file tool does around the conversion — read with libsndfile, convert
// in blocks, write the input's format — so that the two runs differ only in
// the converter. Not installed; a benchmark helper only.
//
//   quilvane_file_swr IN OUT RATE [PRECISION]   convert (precision 28 default)
//   quilvane_file_swr --make IN SECONDS         write a 16-bit stereo test file
#include <sndfile.h>

#include "tools/resample/sf_info.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int fail(const char *what, const char *name) {
    std::fprintf(stderr, "quilvane_file_swr: %s '%s'\n", what, name);
    return 1;
}

// Music-like and deterministic: a few partials with a slow tremolo plus a
// little noise, so that no stage sees silence or denormals.
int make_test_file(const char *path, double seconds) {
    constexpr int kRate = 44100;
    SF_INFO info = info_for(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate);
    SNDFILE *f = sf_open(path, SFM_WRITE, &info);
    if (!f) return fail("cannot write", path);
    const long frames = std::lround(seconds * kRate);
    std::vector<float> block(2 * 4096);
    std::uint32_t seed = 12345;
    const double pi = 3.14159265358979323846;
    for (long at = 0; at < frames;) {
        const long n = std::min<long>(4096, frames - at);
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(at + i) / kRate;
            const double env = 0.6 + 0.4 * std::sin(2 * pi * 0.5 * t);
            for (int c = 0; c < 2; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
                const double s = 0.3 * std::sin(2 * pi * (220.0 + 110.0 * c) * t) +
                                 0.15 * std::sin(2 * pi * 1760.0 * t) +
                                 0.05 * std::sin(2 * pi * 9000.0 * t);
                block[2 * i + c] = static_cast<float>(env * s + noise);
            }
        }
        sf_writef_float(f, block.data(), n);
        at += n;
    }
    sf_close(f);
    return 0;
}

int convert(const char *in_path, const char *out_path, int out_rate, int precision) {
    SF_INFO in_info{};
    SNDFILE *in = sf_open(in_path, SFM_READ, &in_info);
    if (!in) return fail("cannot open", in_path);
    const int ch = in_info.channels;
    const int in_rate = rate_of(in_info);

    SwrContext *swr = nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, out_rate, &layout, AV_SAMPLE_FMT_FLT,
                            in_rate, 0, nullptr) < 0)
        return fail("cannot set up the converter for", in_path);
    av_opt_set_int(swr, "resampler", SWR_ENGINE_SOXR, 0);
    av_opt_set_int(swr, "precision", precision, 0);
    if (swr_init(swr) < 0) return fail("cannot set up the converter for", in_path);

    SF_INFO out_info = info_for(in_info.format, ch, out_rate);
    SNDFILE *out = sf_open(out_path, SFM_WRITE, &out_info);
    if (!out) return fail("cannot write", out_path);
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const int block = 4096;
    const int room = static_cast<int>(
        std::ceil(static_cast<double>(block) * out_rate / in_rate)) + 256;
    std::vector<float> ibuf(static_cast<size_t>(block) * ch);
    std::vector<float> obuf(static_cast<size_t>(room) * ch);
    for (;;) {
        const sf_count_t got = sf_readf_float(in, ibuf.data(), block);
        const uint8_t *ip = reinterpret_cast<const uint8_t *>(ibuf.data());
        uint8_t *op = reinterpret_cast<uint8_t *>(obuf.data());
        // An empty read drains the converter's delay line.
        const int made = swr_convert(swr, &op, room, got > 0 ? &ip : nullptr, static_cast<int>(got));
        if (made < 0) return fail("conversion failed for", in_path);
        sf_writef_float(out, obuf.data(), made);
        if (got <= 0 && made == 0) break;
    }
    swr_free(&swr);
    sf_close(in);
    return sf_close(out) == 0 ? 0 : fail("cannot finish", out_path);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return make_test_file(argv[2], std::atof(argv[3]));
    if (argc == 4 || argc == 5)
        return convert(argv[1], argv[2], std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 28);
    std::fprintf(stderr,
                 "usage: quilvane_file_swr IN OUT RATE [PRECISION]\n"
                 "       quilvane_file_swr --make OUT SECONDS\n");
    return 2;
}
