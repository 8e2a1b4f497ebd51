// Instruction-count driver for the other resamplers, built for armhf
// against Debian's armhf packages of them (scripts/bench-arm builds and
// runs it under qemu-arm with the counting plugin, as it runs quilvane's).
//
//   quilvane_arm_count_peers ENGINE CHANNELS IN_RATE OUT_RATE BLOCKS [held:PPM|servo:PPM]
//
// ENGINE: speexdsp:Q (quality 0 to 10), zita:H (zita-resampler's Resampler,
// half-length H), vzita:H (its VResampler, for varying ratios: held at the
// fixed one, or told each block's ratio relative to it), swr (libswresample's own engine, default settings),
// soxr:P (libswresample's soxr engine at precision P), or none (only the
// signal).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <speex/speex_resampler.h>
#include <zita-resampler/resampler.h>
#include <zita-resampler/vresampler.h>
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "count_stream.h"

namespace {

struct SpeexEngine : insn_count::Engine {
    SpeexResamplerState *st;
    int channels;
    SpeexEngine(SpeexResamplerState *s, int c) : st(s), channels(c) {}
    ~SpeexEngine() override { speex_resampler_destroy(st); }
    long convert(const float *in, long frames, float *out, long room) override {
        long made = 0;
        while (frames > 0) {
            spx_uint32_t n_in = static_cast<spx_uint32_t>(frames);
            spx_uint32_t n_out = static_cast<spx_uint32_t>(room - made);
            speex_resampler_process_interleaved_float(st, in, &n_in, out + made * channels, &n_out);
            if (n_in == 0 && n_out == 0) break;
            in += n_in * channels;
            frames -= n_in;
            made += n_out;
        }
        return made;
    }
};

// Resampler and VResampler share their streaming fields.
template <class R>
struct ZitaEngine : insn_count::Engine {
    R r;
    long convert(const float *in, long frames, float *out, long room) override {
        r.inp_count = static_cast<unsigned>(frames);
        r.inp_data = const_cast<float *>(in);
        r.out_count = static_cast<unsigned>(room);
        r.out_data = out;
        r.process();
        return room - r.out_count;
    }
};

struct VZitaEngine : ZitaEngine<VResampler> {
    double base = 1.0;
    bool set_ratio(double ratio) override {
        r.set_rratio(ratio / base);
        return true;
    }
};

struct SwrEngine : insn_count::Engine {
    SwrContext *swr = nullptr;
    ~SwrEngine() override { swr_free(&swr); }
    long convert(const float *in, long frames, float *out, long room) override {
        const uint8_t *ip = reinterpret_cast<const uint8_t *>(in);
        uint8_t *op = reinterpret_cast<uint8_t *>(out);
        return swr_convert(swr, &op, static_cast<int>(room), &ip, static_cast<int>(frames));
    }
};

std::unique_ptr<insn_count::Engine> make_swr(bool soxr, int precision, int ch, int in_rate, int out_rate) {
    auto e = std::make_unique<SwrEngine>();
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    if (swr_alloc_set_opts2(&e->swr, &layout, AV_SAMPLE_FMT_FLT, out_rate, &layout, AV_SAMPLE_FMT_FLT, in_rate, 0,
                            nullptr) < 0)
        return nullptr;
    if (soxr) {
        av_opt_set_int(e->swr, "resampler", SWR_ENGINE_SOXR, 0);
        av_opt_set_int(e->swr, "precision", precision, 0);
    }
    if (swr_init(e->swr) < 0) return nullptr;
    return e;
}

std::unique_ptr<insn_count::Engine> make_engine(const std::string &kind, int param, int ch, int in_rate,
                                              int out_rate) {
    if (kind == "speexdsp") {
        int err = 0;
        SpeexResamplerState *s = speex_resampler_init(static_cast<spx_uint32_t>(ch), static_cast<spx_uint32_t>(in_rate),
                                                      static_cast<spx_uint32_t>(out_rate), param, &err);
        if (!s) return nullptr;
        return std::make_unique<SpeexEngine>(s, ch);
    }
    if (kind == "zita") {
        auto e = std::make_unique<ZitaEngine<Resampler>>();
        // Fails where the ratio has no small enough fraction (the drift ratio).
        if (e->r.setup(static_cast<unsigned>(in_rate), static_cast<unsigned>(out_rate), static_cast<unsigned>(ch),
                       static_cast<unsigned>(param)))
            return nullptr;
        return e;
    }
    if (kind == "vzita") {
        auto e = std::make_unique<VZitaEngine>();
        e->base = static_cast<double>(out_rate) / in_rate;
        if (e->r.setup(e->base, static_cast<unsigned>(ch),
                       static_cast<unsigned>(param)))
            return nullptr;
        return e;
    }
    if (kind == "swr") return make_swr(false, 0, ch, in_rate, out_rate);
    if (kind == "soxr") return make_swr(true, param, ch, in_rate, out_rate);
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    const insn_count::Args a =
        insn_count::parse_args(argc, argv, "none, speexdsp:Q, zita:H, vzita:H, swr, soxr:P");
    const double ratio = static_cast<double>(a.out_rate) / a.in_rate;
    const std::string engine = a.engine;
    if (engine == "none")
        return insn_count::report(insn_count::stream_blocks(nullptr, a.channels, a.blocks, ratio, a.feed));
    const size_t colon = engine.find(':');
    const std::string kind = engine.substr(0, colon);
    if (kind != "speexdsp" && kind != "zita" && kind != "vzita" && kind != "swr" && kind != "soxr") {
        std::fprintf(stderr, "%s: unknown engine '%s'\n", argv[0], a.engine);
        return 2;
    }
    const int param = colon == std::string::npos ? 0 : std::atoi(engine.c_str() + colon + 1);
    std::unique_ptr<insn_count::Engine> e = make_engine(kind, param, a.channels, a.in_rate, a.out_rate);
    if (!e) {
        // Not an error of the bench: a peer that cannot take this ratio.
        std::printf("unsupported\n");
        return 3;
    }
    return insn_count::report(insn_count::stream_blocks(e.get(), a.channels, a.blocks, ratio, a.feed));
}
