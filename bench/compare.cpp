// The converters beside other resamplers, in one run on one core: streaming
// blocks of 4096 input frames, several repetitions in alternating order, the
// median of each. Prints Markdown tables: throughput, the measured quality of
// each engine, and ratios between matched pairs.
//
//   quilvane_compare [--time SECONDS] [--reps N] [--quick] [--only TEXT]
//
// --only keeps the engines whose name contains TEXT (the pairs need both).
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quilvane.h"
#if __has_include("sinc/sinc_state.h")
#include "sinc/sinc_state.h"
#define HAVE_KERNEL_SELECT 1
#endif

#ifdef HAVE_SPEEXDSP
#include <speex/speex_resampler.h>
#endif
#ifdef HAVE_ZITA_RESAMPLER
#include <zita-resampler/resampler.h>
#endif
#ifdef HAVE_SWRESAMPLE
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#endif

namespace {

constexpr long kBlockFrames = 4096;

// One resampler, streaming. convert() takes all of the input and returns the
// number of output frames written (the room is always ample).
struct Engine {
    virtual ~Engine() = default;
    virtual long convert(const float *in, long frames, float *out, long room) = 0;
};

struct EngineKind {
    std::string name;
    std::string group;  // "quilvane", "plain" or the peer's name
    std::function<std::unique_ptr<Engine>(int channels, int in_rate, int out_rate)> make;
};

struct QuilvaneEngine : Engine {
    SRC_STATE *src;
    int channels;
    double ratio;
    QuilvaneEngine(SRC_STATE *s, int c, double r) : src(s), channels(c), ratio(r) {}
    ~QuilvaneEngine() override { src_delete(src); }
    long convert(const float *in, long frames, float *out, long room) override {
        long made = 0;
        while (frames > 0) {
            SRC_DATA d{};
            d.data_in = in;
            d.in_frames = frames;
            d.data_out = out + made * channels;
            d.out_frames = room - made;
            d.ratio = ratio;
            if (src_process(src, &d) != 0) std::abort();
            if (d.in_frames_used == 0 && d.out_frames_made == 0) break;
            in += d.in_frames_used * channels;
            frames -= d.in_frames_used;
            made += d.out_frames_made;
        }
        return made;
    }
};

std::unique_ptr<Engine> make_quilvane(int conv, int path, int ch, int in_rate, int out_rate) {
    int err = 0;
    SRC_STATE *s = src_new(conv, ch, &err);
    if (!s) return nullptr;
#ifdef HAVE_KERNEL_SELECT
    if (path >= 0 && !sinc_select_kernel(s, path)) {
        src_delete(s);
        return nullptr;
    }
#else
    if (path > 0) {
        src_delete(s);
        return nullptr;
    }
#endif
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
struct ZitaEngine : Engine {
    Resampler r;
    int channels = 0;
    long convert(const float *in, long frames, float *out, long room) override {
        r.inp_count = static_cast<unsigned>(frames);
        r.inp_data = const_cast<float *>(in);
        r.out_count = static_cast<unsigned>(room);
        r.out_data = out;
        r.process();
        return room - r.out_count;
    }
};
#endif

#ifdef HAVE_SWRESAMPLE
struct SwrEngine : Engine {
    SwrContext *swr = nullptr;
    ~SwrEngine() override { swr_free(&swr); }
    long convert(const float *in, long frames, float *out, long room) override {
        const uint8_t *ip = reinterpret_cast<const uint8_t *>(in);
        uint8_t *op = reinterpret_cast<uint8_t *>(out);
        return swr_convert(swr, &op, static_cast<int>(room), &ip, static_cast<int>(frames));
    }
};

std::unique_ptr<Engine> make_swr(bool soxr, int precision, int ch, int in_rate, int out_rate) {
    auto e = std::make_unique<SwrEngine>();
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    if (swr_alloc_set_opts2(&e->swr, &layout, AV_SAMPLE_FMT_FLT, out_rate, &layout,
                            AV_SAMPLE_FMT_FLT, in_rate, 0, nullptr) < 0)
        return nullptr;
    if (soxr) {
        av_opt_set_int(e->swr, "resampler", SWR_ENGINE_SOXR, 0);
        av_opt_set_int(e->swr, "precision", precision, 0);
    }
    if (swr_init(e->swr) < 0) return nullptr;
    return e;
}
#endif

std::vector<EngineKind> engine_kinds() {
    std::vector<EngineKind> k;
    static const char *const qname[] = {"best", "medium", "fastest", "hold", "linear"};
    for (int conv = 0; conv <= 4; ++conv)
        k.push_back({std::string("quilvane ") + qname[conv], "quilvane",
                     [conv](int c, int i, int o) { return make_quilvane(conv, -1, c, i, o); }});
#ifdef HAVE_KERNEL_SELECT
    // The plain kernel, and every other path this machine runs besides the
    // one the converters take (sinc_kernel_chosen_path).
    for (int path = 0; path < SINC_KERNEL_PATHS; ++path) {
        if (path == sinc_kernel_chosen_path() || !sinc_kernel_for(path, 1)) continue;
        for (int conv = 0; conv <= 2; ++conv)
            k.push_back({std::string("quilvane ") + qname[conv] + " (" + sinc_kernel_path_name(path) +
                             " kernel)",
                         path == SINC_KERNEL_PLAIN ? "plain" : "path",
                         [conv, path](int c, int i, int o) { return make_quilvane(conv, path, c, i, o); }});
    }
#endif
#ifdef HAVE_SPEEXDSP
    for (int q : {3, 5, 10})
        k.push_back({"speexdsp q" + std::to_string(q), "speexdsp",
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
    for (int h : {32, 64, 96})
        k.push_back({"zita-resampler hlen " + std::to_string(h), "zita-resampler",
                     [h](int c, int i, int o) -> std::unique_ptr<Engine> {
                         auto e = std::make_unique<ZitaEngine>();
                         if (e->r.setup(static_cast<unsigned>(i), static_cast<unsigned>(o),
                                        static_cast<unsigned>(c), static_cast<unsigned>(h)))
                             return nullptr;
                         e->channels = c;
                         return e;
                     }});
#endif
#ifdef HAVE_SWRESAMPLE
    k.push_back({"swresample (own engine)", "swresample",
                 [](int c, int i, int o) { return make_swr(false, 0, c, i, o); }});
    for (int p : {20, 28})
        k.push_back({"swresample soxr prec " + std::to_string(p), "swresample soxr",
                     [p](int c, int i, int o) { return make_swr(true, p, c, i, o); }});
#endif
    return k;
}

struct Direction {
    int in_rate, out_rate;
};
constexpr Direction kDirections[] = {{44100, 48000}, {48000, 44100}, {96000, 44100}, {44100, 96000}, {44100, 16000}, {48000, 8000}};
constexpr int kChannels[] = {1, 2, 8};

// Deterministic white noise at about -10 dBFS.
std::vector<float> noise(long frames, int channels) {
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    uint32_t x = 0x2468ace1u;
    for (float &v : s) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(x) * (0.3 / 2147483648.0));
    }
    return s;
}

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Streams `blocks` blocks of the signal through the engine; returns the
// output frames made.
long stream(Engine &e, const std::vector<float> &sig, long sig_frames, int ch, long blocks,
            std::vector<float> &out, long room) {
    long made = 0, at = 0;
    for (long b = 0; b < blocks; ++b) {
        made += e.convert(sig.data() + at * ch, kBlockFrames, out.data(), room);
        at += kBlockFrames;
        if (at + kBlockFrames > sig_frames) at = 0;
    }
    return made;
}

// Residual after a least-squares fit of the known sine, over the middle half
// of the output, in dB below the fitted sine.
double sine_residual_db(const EngineKind &k, int in_rate, int out_rate) {
    const double freq = 997.0, amp = std::pow(10.0, -1.0 / 20.0);
    const long n_in = in_rate * 2L;
    std::vector<float> in(static_cast<size_t>(n_in));
    for (long i = 0; i < n_in; ++i)
        in[static_cast<size_t>(i)] = static_cast<float>(amp * std::sin(2.0 * M_PI * freq * i / in_rate));
    auto e = k.make(1, in_rate, out_rate);
    if (!e) return NAN;
    const long room = static_cast<long>(static_cast<double>(n_in) * out_rate / in_rate) + 8192;
    std::vector<float> out(static_cast<size_t>(room));
    long made = 0;
    for (long at = 0; at < n_in; at += kBlockFrames)
        made += e->convert(in.data() + at, std::min(kBlockFrames, n_in - at), out.data() + made,
                           room - made);
    const long a = made / 4, b = made - made / 4;
    if (b - a < 1000) return NAN;
    const double w = 2.0 * M_PI * freq / out_rate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (long n = a; n < b; ++n) {
        const double s = std::sin(w * n), c = std::cos(w * n), y = out[static_cast<size_t>(n)];
        ss += s * s; sc += s * c; cc += c * c; ys += y * s; yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double ca = (ys * cc - yc * sc) / det, cb = (yc * ss - ys * sc) / det;
    double sig = 0, res = 0;
    for (long n = a; n < b; ++n) {
        const double fit = ca * std::sin(w * n) + cb * std::cos(w * n);
        const double r = out[static_cast<size_t>(n)] - fit;
        sig += fit * fit;
        res += r * r;
    }
    return 10.0 * std::log10(res / sig);
}

// The kernel path of the converters made without a forced path, as a
// converter reports it, and what chose it.
std::string kernel_path_measured() {
#ifdef HAVE_KERNEL_SELECT
    SRC_STATE *s = src_new(SRC_CONV_SINC_FASTEST, 1, nullptr);
    const char *name = s ? sinc_kernel_path_name(sinc_kernel_path_of(s)) : nullptr;
    src_delete(s);
    const char *env = std::getenv("QUILVANE_KERNEL");
    return std::string(name ? name : "?") +
           (env ? std::string(" (QUILVANE_KERNEL=") + env + ")" : std::string(", the widest this CPU runs"));
#else
    return "default";
#endif
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char **argv) {
    double target_time = 0.15;
    int reps = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--time") && i + 1 < argc) target_time = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--quick")) { target_time = 0.03; reps = 3; }
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--time SECONDS] [--reps N] [--quick] [--only TEXT]\n", argv[0]);
            return 2;
        }
    }
    // One core: the figures are per core, and a migration mid-run would show
    // as noise.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    sched_setaffinity(0, sizeof set, &set);

    std::vector<EngineKind> kinds;
    for (EngineKind &k : engine_kinds())
        if (k.name.find(only) != std::string::npos) kinds.push_back(std::move(k));
    const size_t nk = kinds.size();
    const size_t ncase = std::size(kDirections) * std::size(kChannels);
    // fps[case][kind]: median output frames per second, NaN when unsupported.
    std::vector<std::vector<double>> out_fps(ncase, std::vector<double>(nk, NAN));
    std::vector<std::vector<double>> in_fps(ncase, std::vector<double>(nk, NAN));

    const long sig_frames = 32 * kBlockFrames;
    size_t ci = 0;
    for (const Direction &dir : kDirections) {
        for (int ch : kChannels) {
            const std::vector<float> sig = noise(sig_frames, ch);
            const double ratio = static_cast<double>(dir.out_rate) / dir.in_rate;
            const long room = static_cast<long>(kBlockFrames * ratio) + 4096;
            std::vector<float> out(static_cast<size_t>(room) * ch);
            std::vector<std::unique_ptr<Engine>> eng(nk);
            std::vector<long> blocks(nk, 0);
            for (size_t k = 0; k < nk; ++k) {
                eng[k] = kinds[k].make(ch, dir.in_rate, dir.out_rate);
                if (!eng[k]) continue;
                // Warm up and calibrate: blocks for about target_time seconds.
                long b = 4;
                for (;;) {
                    const double t0 = seconds_now();
                    stream(*eng[k], sig, sig_frames, ch, b, out, room);
                    const double dt = seconds_now() - t0;
                    if (dt > target_time / 4 || b > (1L << 20)) {
                        blocks[k] = std::max(4L, static_cast<long>(b * target_time / dt));
                        break;
                    }
                    b *= 4;
                }
            }
            std::vector<std::vector<double>> t_out(nk), t_in(nk);
            for (int r = 0; r < reps; ++r) {
                for (size_t j = 0; j < nk; ++j) {
                    const size_t k = (r % 2) ? nk - 1 - j : j;
                    if (!eng[k]) continue;
                    const double t0 = seconds_now();
                    const long made = stream(*eng[k], sig, sig_frames, ch, blocks[k], out, room);
                    const double dt = seconds_now() - t0;
                    t_out[k].push_back(static_cast<double>(made) / dt);
                    t_in[k].push_back(static_cast<double>(blocks[k] * kBlockFrames) / dt);
                }
            }
            for (size_t k = 0; k < nk; ++k)
                if (!t_out[k].empty()) {
                    out_fps[ci][k] = median(t_out[k]);
                    in_fps[ci][k] = median(t_in[k]);
                }
            std::fprintf(stderr, "measured %d -> %d, %d ch\n", dir.in_rate, dir.out_rate, ch);
            ++ci;
        }
    }

    auto cell = [](double v) {
        char b[32];
        if (std::isnan(v)) return std::string("-");
        std::snprintf(b, sizeof b, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
        return std::string(b);
    };
    auto find = [&](const std::string &name) -> long {
        for (size_t k = 0; k < nk; ++k)
            if (kinds[k].name == name) return static_cast<long>(k);
        return -1;
    };

    std::printf("Throughput in millions of output frames per second (input frames per "
                "second in the second table), one core, blocks of %ld input frames, median of "
                "%d runs.\n\n",
                kBlockFrames, reps);
    std::printf("The rows \"quilvane best\", \"medium\" and \"fastest\" ran the kernel path %s.\n\n",
                kernel_path_measured().c_str());
    for (int which = 0; which < 2; ++which) {
        const auto &fps = which == 0 ? out_fps : in_fps;
        std::printf("| %s |", which == 0 ? "Mframes/s out" : "Mframes/s in");
        for (const Direction &dir : kDirections)
            for (int ch : kChannels) std::printf(" %d→%d %dch |", dir.in_rate, dir.out_rate, ch);
        std::printf("\n|---|");
        for (size_t c = 0; c < ncase; ++c) std::printf("---:|");
        std::printf("\n");
        for (size_t k = 0; k < nk; ++k) {
            std::printf("| %s |", kinds[k].name.c_str());
            for (size_t c = 0; c < ncase; ++c) std::printf(" %s |", cell(fps[c][k] * 1e-6).c_str());
            std::printf("\n");
        }
        std::printf("\n");
    }

    // Measured quality, so that the pairs below can be judged.
    std::printf("Quality: residual of a 997 Hz sine at -1 dBFS after a least-squares fit of "
                "the sine (mono), dB below the signal.\n\n| engine | 44100→48000 | "
                "48000→44100 |\n|---|---:|---:|\n");
    for (size_t k = 0; k < nk; ++k) {
        const double a = sine_residual_db(kinds[k], 44100, 48000);
        const double b = sine_residual_db(kinds[k], 48000, 44100);
        std::printf("| %s | %s | %s |\n", kinds[k].name.c_str(), cell(-a).c_str(), cell(-b).c_str());
    }
    std::printf("\n");

    // Ratios: each sinc quality to its plain kernel and to its matched peers.
    struct Pair {
        const char *a, *b;
    };
    const Pair pairs[] = {
        {"quilvane best", "quilvane best (plain kernel)"},
        {"quilvane medium", "quilvane medium (plain kernel)"},
        {"quilvane fastest", "quilvane fastest (plain kernel)"},
        {"quilvane best", "zita-resampler hlen 96"},
        {"quilvane best", "swresample soxr prec 28"},
        {"quilvane best", "speexdsp q10"},
        {"quilvane medium", "swresample soxr prec 20"},
        {"quilvane medium", "zita-resampler hlen 64"},
        {"quilvane medium", "speexdsp q5"},
        {"quilvane fastest", "zita-resampler hlen 32"},
        {"quilvane fastest", "speexdsp q3"},
        {"quilvane fastest", "swresample (own engine)"},
    };
    std::printf("Speed ratios (output frames per second of the first over the second, same "
                "run).\n\n| pair |");
    for (const Direction &dir : kDirections)
        for (int ch : kChannels) std::printf(" %d→%d %dch |", dir.in_rate, dir.out_rate, ch);
    std::printf("\n|---|");
    for (size_t c = 0; c < ncase; ++c) std::printf("---:|");
    std::printf("\n");
    for (const Pair &p : pairs) {
        const long a = find(p.a), b = find(p.b);
        if (a < 0 || b < 0) continue;
        std::printf("| %s / %s |", p.a, p.b);
        for (size_t c = 0; c < ncase; ++c)
            std::printf(" %s |", cell(out_fps[c][static_cast<size_t>(a)] /
                                      out_fps[c][static_cast<size_t>(b)]).c_str());
        std::printf("\n");
    }
    return 0;
}
