// The engines of the comparison (engines.h).
#include "engines.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "quilvane.h"
#if __has_include("sinc/sinc_state.h")
#include "sinc/sinc_state.h"
// Defined only when the sinc state header can be found. It lets make_quilvane force a path,
// engine_kinds list one entry per path and kernel_path_measured ask a converter for its path;
// without it each of the three falls back to a plain branch.
#define HAVE_KERNEL_SELECT 1
#endif

#ifdef HAVE_SPEEXDSP
#include <speex/speex_resampler.h>
#endif
#ifdef HAVE_ZITA_RESAMPLER
#include <zita-resampler/resampler.h>
#include <zita-resampler/vresampler.h>
#endif
#ifdef HAVE_SOXR
#include <soxr.h>
#endif
#ifdef HAVE_SWRESAMPLE
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#endif

namespace bench {
namespace {

// Owns the converter state from construction on and deletes it with itself, so a caller must not
// delete the same state again.
struct QuilvaneEngine : Engine {
    SRC_STATE *src;
    int channels;
    double ratio;
    QuilvaneEngine(SRC_STATE *s, int c, double r) : src(s), channels(c), ratio(r) {}
    ~QuilvaneEngine() override { src_delete(src); }
    long convert(const float *in, long frames, float *out, long room) override {
        long made = 0;
        // One src_process call may take only part of the input, so the loop offers the remainder
        // until none is left. Counts are in frames while the pointers step in samples: after 100
        // stereo frames are made, the next output goes to out + 200.
        while (frames > 0) {
            SRC_DATA d{};
            d.data_in = in;
            d.in_frames = frames;
            d.data_out = out + made * channels;
            d.out_frames = room - made;
            d.ratio = ratio;
            // A converter error ends the whole run, so a failed block can't be counted as a
            // result.
            if (src_process(src, &d) != 0) std::abort();
            // A call that neither takes input nor makes output would repeat for ever; leaving here
            // drops whatever is left of the block.
            if (d.in_frames_used == 0 && d.out_frames_made == 0) break;
            in += d.in_frames_used * channels;
            frames -= d.in_frames_used;
            made += d.out_frames_made;
        }
        return made;
    }
    // The converter ramps from the ratio in force to this one across the
    // next block's output.
    bool set_ratio(double r) override {
        // Only stored here; it reaches the converter with the next convert(), which passes it in
        // every src_process call.
        ratio = r;
        return true;
    }
};

// Builds converter type conv. A negative path leaves the choice of kernel to the converter, and a
// path of 0 or more forces that one. Returns null if the converter can't be made or the path is
// refused.
std::unique_ptr<Engine> make_quilvane(int conv, int path, int ch, int in_rate, int out_rate) {
    int err = 0;
    SRC_STATE *s = src_new(conv, ch, &err);
    if (!s) return nullptr;
#ifdef HAVE_KERNEL_SELECT
    if (path >= 0 && !sinc_select_kernel(s, path)) {
        // No engine owns the state yet, so it has to be deleted by hand before giving up.
        src_delete(s);
        return nullptr;
    }
#else
    // With no way to select a kernel, path 0 is accepted and gives the converter as it comes,
    // while higher paths are refused.
    if (path > 0) {
        src_delete(s);
        return nullptr;
    }
#endif
    // The ratio is output rate over input rate: 44100 to 48000 gives about 1.088.
    return std::make_unique<QuilvaneEngine>(s, ch, static_cast<double>(out_rate) / in_rate);
}

#ifdef HAVE_SPEEXDSP
struct SpeexEngine : Engine {
    SpeexResamplerState *st;
    int channels;
    explicit SpeexEngine(SpeexResamplerState *s, int c) : st(s), channels(c) {}
    ~SpeexEngine() override { speex_resampler_destroy(st); }
    long convert(const float *in, long frames, float *out, long room) override {
        long made = 0;
        while (frames > 0) {
            // Both counts work in two directions: they go in as the frames on offer and the room
            // left, and come back as the frames taken and written. They must therefore be set
            // afresh on every pass.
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
#endif

#ifdef HAVE_ZITA_RESAMPLER
// Resampler and VResampler share their streaming fields.
template <class R>
struct ZitaEngine : Engine {
    R r;
    long convert(const float *in, long frames, float *out, long room) override {
        r.inp_count = static_cast<unsigned>(frames);
        r.inp_data = const_cast<float *>(in);
        r.out_count = static_cast<unsigned>(room);
        r.out_data = out;
        r.process();
        // process() runs until input or room is used up and counts out_count down as it writes, so
        // the difference is what was made: a room of 1000 with 412 left means 588 frames.
        return room - r.out_count;
    }
};

// VResampler told the ratio of every block, relative to the one it was set
// up for.
struct VZitaEngine : ZitaEngine<VResampler> {
    // The ratio given to setup(). set_rratio() wants a factor on top of it, so with a base of 2.0
    // a told ratio of 2.002 is passed on as 1.001.
    double base = 1.0;
    bool set_ratio(double ratio) override {
        r.set_rratio(ratio / base);
        return true;
    }
};
#endif

#ifdef HAVE_SOXR
// soxr's variable-rate mode, told the ratio of every block (as input rate
// over output rate); the change takes effect at once (no slew).
struct SoxrVrEngine : Engine {
    soxr_t s = nullptr;
    ~SoxrVrEngine() override { soxr_delete(s); }
    long convert(const float *in, long frames, float *out, long room) override {
        size_t used = 0, made = 0;
        // soxr reports errors as a string, so a null result means success and anything else
        // aborts.
        if (soxr_process(s, in, static_cast<size_t>(frames), &used, out, static_cast<size_t>(room), &made)) std::abort();
        return static_cast<long>(made);
    }
    // Callers give output over input and soxr wants the inverse: 1.25 becomes 0.8.
    bool set_ratio(double ratio) override { return soxr_set_io_ratio(s, 1.0 / ratio, 0) == nullptr; }
};

std::unique_ptr<Engine> make_soxr_vr(int ch, int in_rate, int out_rate) {
    auto e = std::make_unique<SoxrVrEngine>();
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    soxr_error_t err = nullptr;
    // The variable-rate mode is made for the highest input-to-output ratio it
    // will be told (here the nominal one and 10 % more), output rate 1.
    const double io = static_cast<double>(in_rate) / out_rate;
    // At 48000 to 44100, io is about 1.088 and the ceiling about 1.197. The null I/O spec leaves
    // soxr's default of interleaved float, which is what convert() passes.
    e->s = soxr_create(io * 1.1, 1.0, static_cast<unsigned>(ch), &err, nullptr, &q, nullptr);
    if (!e->s || err) return nullptr;
    // Creation fixed only the highest ratio, so the nominal one must be set before the first
    // block.
    if (soxr_set_io_ratio(e->s, io, 0)) return nullptr;
    return e;
}
#endif

#ifdef HAVE_SWRESAMPLE
struct SwrEngine : Engine {
    SwrContext *swr = nullptr;
    ~SwrEngine() override { swr_free(&swr); }
    long convert(const float *in, long frames, float *out, long room) override {
        // Packed float keeps all channels in one plane, so a single pointer each way is enough
        // whatever the channel count.
        const uint8_t *ip = reinterpret_cast<const uint8_t *>(in);
        uint8_t *op = reinterpret_cast<uint8_t *>(out);
        return swr_convert(swr, &op, static_cast<int>(room), &ip, static_cast<int>(frames));
    }
};

std::unique_ptr<Engine> make_swr(bool soxr, int precision, int ch, int in_rate, int out_rate) {
    auto e = std::make_unique<SwrEngine>();
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    // Layout and sample format are the same on both sides, which leaves only the rate to convert.
    if (swr_alloc_set_opts2(&e->swr, &layout, AV_SAMPLE_FMT_FLT, out_rate, &layout,
                            AV_SAMPLE_FMT_FLT, in_rate, 0, nullptr) < 0)
        return nullptr;
    // These options must be set before swr_init(), which reads them to pick the engine. Without
    // soxr, precision is ignored.
    if (soxr) {
        av_opt_set_int(e->swr, "resampler", SWR_ENGINE_SOXR, 0);
        av_opt_set_int(e->swr, "precision", precision, 0);
    }
    if (swr_init(e->swr) < 0) return nullptr;
    return e;
}

// libswresample's own engine made for the nominal rates, following the
// ratio it is told by its compensation: the output stretched by `delta`
// samples over every `distance`, as a clock-locked player drives it.
struct SwrCompEngine : SwrEngine {
    double base = 1.0;
    // 1048576 samples, so one step of delta is a change of just under one part per million.
    static constexpr int kDistance = 1 << 20;
    bool set_ratio(double ratio) override {
        // A ratio 100 ppm above base gives 0.0001 * 1048576 = 104.86, rounded to 105; 100 ppm
        // below gives -105. Rounding to nearest treats both signs alike, and a ratio equal to base
        // gives 0.
        const int delta = static_cast<int>(std::lround((ratio / base - 1.0) * kDistance));
        return swr_set_compensation(swr, delta, kDistance) >= 0;
    }
};

std::unique_ptr<Engine> make_swr_comp(int ch, int in_rate, int out_rate) {
    auto e = std::make_unique<SwrCompEngine>();
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    if (swr_alloc_set_opts2(&e->swr, &layout, AV_SAMPLE_FMT_FLT, out_rate, &layout, AV_SAMPLE_FMT_FLT, in_rate, 0,
                            nullptr) < 0)
        return nullptr;
    if (swr_init(e->swr) < 0) return nullptr;
    // set_ratio() measures against this, so it must equal the rate pair the context was set up
    // with.
    e->base = static_cast<double>(out_rate) / in_rate;
    return e;
}
#endif

}  // namespace

// Lists what can be run without building any of it: each entry holds a make function that creates
// a fresh engine, or returns null if that fails. The lambdas capture loop values by copy because
// they are called after the loops have ended.
std::vector<EngineKind> engine_kinds() {
    std::vector<EngineKind> k;
    const unsigned all = kFixedCases | kDriftCase | kVaryingCases | kFollowCases;
    const unsigned peer = kFixedCases | kDriftCase;
    // The index doubles as the converter number given to src_new, so the order of the names
    // matters.
    static const char *const qname[] = {"best", "medium", "fastest", "hold", "linear"};
    for (int conv = 0; conv <= 4; ++conv)
        k.push_back({std::string("quilvane ") + qname[conv], "quilvane", all,
                     [conv](int c, int i, int o) { return make_quilvane(conv, -1, c, i, o); }});
#ifdef HAVE_KERNEL_SELECT
    // The plain kernel, and every other path this machine runs besides the
    // one the converters take (sinc_kernel_chosen_path).
    for (int path = 0; path < SINC_KERNEL_PATHS; ++path) {
        // The chosen path is skipped because the entries above, made with path -1, already measure
        // it.
        if (path == sinc_kernel_chosen_path() || !sinc_kernel_for(path, 1)) continue;
        for (int conv = 0; conv <= 2; ++conv)
            k.push_back({std::string("quilvane ") + qname[conv] + " (" + sinc_kernel_path_name(path) +
                             " kernel)",
                         path == SINC_KERNEL_PLAIN ? "plain" : "path", all,
                         [conv, path](int c, int i, int o) { return make_quilvane(conv, path, c, i, o); }});
    }
#endif
#ifdef HAVE_SPEEXDSP
    for (int q : {3, 5, 10})
        k.push_back({"speexdsp q" + std::to_string(q), "speexdsp", peer,
                     [q](int c, int i, int o) -> std::unique_ptr<Engine> {
                         int err = 0;
                         SpeexResamplerState *s = speex_resampler_init(
                             static_cast<spx_uint32_t>(c), static_cast<spx_uint32_t>(i),
                             static_cast<spx_uint32_t>(o), q, &err);
                         if (!s) return nullptr;
                         return std::make_unique<SpeexEngine>(s, c);
                     }});
#endif
#ifdef HAVE_ZITA_RESAMPLER
    // Resampler needs a ratio of small whole numbers (not the drift's).
    for (int h : {32, 64, 96})
        k.push_back({"zita-resampler hlen " + std::to_string(h), "zita-resampler", kFixedCases,
                     [h](int c, int i, int o) -> std::unique_ptr<Engine> {
                         auto e = std::make_unique<ZitaEngine<Resampler>>();
                         if (e->r.setup(static_cast<unsigned>(i), static_cast<unsigned>(o),
                                        static_cast<unsigned>(c), static_cast<unsigned>(h)))
                             return nullptr;
                         return e;
                     }});
    // VResampler, made for varying ratios, is the peer at the drift ratio and
    // at the ratios a host moves.
    for (unsigned h : {64u, 96u})
        k.push_back({"zita VResampler hlen " + std::to_string(h), "zita VResampler",
                     (h == 64u ? kDriftCase : 0u) | kFollowCases,
                     [h](int c, int i, int o) -> std::unique_ptr<Engine> {
                         auto e = std::make_unique<VZitaEngine>();
                         // Must be the same value that setup() gets on the next line, or every
                         // later set_ratio() would be scaled wrongly.
                         e->base = static_cast<double>(o) / i;
                         if (e->r.setup(e->base, static_cast<unsigned>(c), h)) return nullptr;
                         return e;
                     }});
#endif
#ifdef HAVE_SOXR
    k.push_back({"soxr HQ variable-rate", "soxr", kFollowCases,
                 [](int c, int i, int o) { return make_soxr_vr(c, i, o); }});
#endif
#ifdef HAVE_SWRESAMPLE
    k.push_back({"swresample (own engine)", "swresample", peer,
                 [](int c, int i, int o) { return make_swr(false, 0, c, i, o); }});
    for (int p : {20, 28})
        k.push_back({"swresample soxr prec " + std::to_string(p), "swresample soxr", peer,
                     [p](int c, int i, int o) { return make_swr(true, p, c, i, o); }});
    // Shares its group with the library's own engine above, but their case masks (3 and 8) don't
    // overlap.
    k.push_back({"swresample compensation", "swresample", kFollowCases,
                 [](int c, int i, int o) { return make_swr_comp(c, i, o); }});
#endif
    return k;
}

std::string kernel_path_measured() {
#ifdef HAVE_KERNEL_SELECT
    SRC_STATE *s = src_new(SRC_CONV_SINC_FASTEST, 1, nullptr);
    // Makes a throwaway mono converter and asks which path it took; the path has to be read before
    // the state is deleted.
    const char *name = s ? sinc_kernel_path_name(sinc_kernel_path_of(s)) : nullptr;
    src_delete(s);
    const char *env = std::getenv("QUILVANE_KERNEL");
    // Gives "?" if no converter could be made. The variable counts as set even when it is empty,
    // since only its presence is tested.
    return std::string(name ? name : "?") +
           (env ? std::string(" (QUILVANE_KERNEL=") + env + ")" : std::string(", the widest this CPU runs"));
#else
    return "default";
#endif
}

}  // namespace bench
