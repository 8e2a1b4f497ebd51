// The converters beside other resamplers, in one run on one core. Prints
// Markdown tables:
//   - the constant rate pairs: streaming blocks of 4096 input frames,
//     several repetitions in alternating order, the median of each;
//     throughput, the measured quality of each engine, and ratios between
//     matched pairs, for the default kernel path and every other fast one;
//   - drift: 1000000 -> 1000012 Hz, a constant ratio whose tap offsets never
//     repeat (clock-drift compensation), beside zita-resampler's VResampler;
//   - ramps: the ratio moving every block of 480 input frames,
//     sinusoidally within +-10 %, around 1 and around 48000/44100
//     (quilvane alone);
//   - single calls of blocks of 480 frames: the first call of a new
//     converter, the median and the worst call after the first second.
//
//   quilvane_compare [--time SECONDS] [--reps N] [--quick] [--only TEXT] [--section NAME]...
//
// --only keeps the engines whose name contains TEXT (the pairs need both);
// --section runs only the named sections (fixed, drift, ramp, calls).
#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engines.h"
#include "measure.h"

namespace {

using namespace bench;

constexpr long kBlockFrames = 4096;
// Blocks of a real-time host: 10 ms at 48 kHz.
constexpr long kCallFrames = 480;

struct Direction {
    int in_rate, out_rate;
};
constexpr Direction kDirections[] = {{44100, 48000}, {48000, 44100}, {96000, 44100}, {44100, 96000}, {44100, 16000}, {48000, 8000}};
constexpr int kChannels[] = {1, 2, 8};

// The drift: a ratio of 1.000012.
constexpr Direction kDrift = {1000000, 1000012};

// The ramps: around ratio 1 and around 48000/44100, +-10 %, a period of 100
// blocks (a second at 48 kHz).
struct Ramp {
    const char *label;
    Direction rates;  // the centre
};
constexpr Ramp kRamps[] = {{"ramp around 1", {48000, 48000}}, {"ramp around 48000/44100", {44100, 48000}}};
constexpr double kRampSwing = 0.1;
constexpr int kRampPeriod = 100;

Feed constant_feed(const Direction &d, long frames) {
    return Feed{frames, static_cast<double>(d.out_rate) / d.in_rate};
}

Feed ramp_feed(const Direction &d, long frames) {
    return Feed{frames, static_cast<double>(d.out_rate) / d.in_rate, kRampSwing, kRampPeriod};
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

std::string cell(double v) {
    char b[32];
    if (std::isnan(v)) return "-";
    std::snprintf(b, sizeof b, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return b;
}

// A table of engines (rows) by cases (columns): fps[case][engine], in
// millions.
void print_table(const char *corner, const std::vector<std::string> &columns,
                 const std::vector<const EngineKind *> &kinds, const std::vector<std::vector<double>> &fps) {
    std::printf("| %s |", corner);
    for (const std::string &c : columns) std::printf(" %s |", c.c_str());
    std::printf("\n|---|");
    for (size_t c = 0; c < columns.size(); ++c) std::printf("---:|");
    std::printf("\n");
    for (size_t k = 0; k < kinds.size(); ++k) {
        std::printf("| %s |", kinds[k]->name.c_str());
        for (size_t c = 0; c < columns.size(); ++c) std::printf(" %s |", cell(fps[c][k] * 1e-6).c_str());
        std::printf("\n");
    }
    std::printf("\n");
}

long find(const std::vector<const EngineKind *> &kinds, const std::string &name) {
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k]->name == name) return static_cast<long>(k);
    return -1;
}

// The rows of a sinc quality on the fast kernel paths: "quilvane best" (the
// path the converters take) and "quilvane best (avx2 kernel)" and so on,
// the baseline path apart.
std::vector<std::string> fast_rows(const std::vector<const EngineKind *> &kinds, const std::string &quality) {
    std::vector<std::string> rows;
    const std::string base = "quilvane " + quality;
    for (const EngineKind *k : kinds)
        if (k->name == base ||
            (k->group == "path" && k->name.rfind(base + " (", 0) == 0 && k->name.find("sse2") == std::string::npos &&
             k->name.find("portable") == std::string::npos))
            rows.push_back(k->name);
    return rows;
}

struct Pair {
    std::string a, b;
};

// Rows of speed ratios a / b, case by case (fps[case][engine]).
void print_ratios(const char *title, const std::vector<std::string> &columns,
                  const std::vector<const EngineKind *> &kinds, const std::vector<std::vector<double>> &a_fps,
                  const std::vector<std::vector<double>> &b_fps, const std::vector<Pair> &pairs) {
    std::printf("%s\n\n| pair |", title);
    for (const std::string &c : columns) std::printf(" %s |", c.c_str());
    std::printf("\n|---|");
    for (size_t c = 0; c < columns.size(); ++c) std::printf("---:|");
    std::printf("\n");
    for (const Pair &p : pairs) {
        const long a = find(kinds, p.a), b = find(kinds, p.b);
        if (a < 0 || b < 0) continue;
        std::printf("| %s / %s |", p.a.c_str(), p.b.c_str());
        for (size_t c = 0; c < columns.size(); ++c)
            std::printf(" %s |", cell(a_fps[c][static_cast<size_t>(a)] / b_fps[c][static_cast<size_t>(b)]).c_str());
        std::printf("\n");
    }
    std::printf("\n");
}

std::vector<const EngineKind *> kinds_for(const std::vector<EngineKind> &all, unsigned cases) {
    std::vector<const EngineKind *> k;
    for (const EngineKind &e : all)
        if (e.cases & cases) k.push_back(&e);
    return k;
}

std::string rates_label(const Direction &d) { return std::to_string(d.in_rate) + "→" + std::to_string(d.out_rate); }

struct Options {
    double time = 0.15;
    int reps = 5;
    bool quick = false;
    std::vector<std::string> sections;
    bool runs(const char *s) const {
        if (sections.empty()) return true;
        for (const std::string &x : sections)
            if (x == s) return true;
        return false;
    }
};

// Every engine's output fps, case by case: fps[case][engine]; in_fps alike.
void measure_cases(const std::vector<const EngineKind *> &kinds, const std::vector<Case> &cases,
                   const Options &o, std::vector<std::vector<double>> &out_fps,
                   std::vector<std::vector<double>> &in_fps) {
    out_fps.clear();
    in_fps.clear();
    for (const Case &c : cases) {
        const std::vector<Throughput> t = measure_throughput(kinds, c, o.time, o.reps);
        out_fps.emplace_back();
        in_fps.emplace_back();
        for (const Throughput &x : t) {
            out_fps.back().push_back(x.out_fps);
            in_fps.back().push_back(x.in_fps);
        }
        std::fprintf(stderr, "measured %d -> %d, %d ch%s\n", c.in_rate, c.out_rate, c.channels,
                     c.feed.swing > 0 ? " (ramp)" : "");
    }
}

void fixed_section(const std::vector<EngineKind> &all, const Options &o) {
    const std::vector<const EngineKind *> kinds = kinds_for(all, kFixedCases);
    std::vector<Case> cases;
    std::vector<std::string> columns;
    for (const Direction &dir : kDirections)
        for (int ch : kChannels) {
            cases.push_back({dir.in_rate, dir.out_rate, ch, constant_feed(dir, kBlockFrames)});
            columns.push_back(rates_label(dir) + " " + std::to_string(ch) + "ch");
        }
    std::vector<std::vector<double>> out_fps, in_fps;
    measure_cases(kinds, cases, o, out_fps, in_fps);

    std::printf("## Constant rate pairs\n\nThroughput in millions of output frames per second (input frames "
                "per second in the second table), one core, blocks of %ld input frames, median of %d runs.\n\n",
                kBlockFrames, o.reps);
    print_table("Mframes/s out", columns, kinds, out_fps);
    print_table("Mframes/s in", columns, kinds, in_fps);

    // Measured quality, so that the pairs below can be judged.
    std::printf("Quality: residual of a 997 Hz sine at -1 dBFS after a least-squares fit of "
                "the sine (mono), dB below the signal.\n\n| engine | 44100→48000 | "
                "48000→44100 |\n|---|---:|---:|\n");
    for (const EngineKind *k : kinds) {
        const double a = sine_residual_db(*k, 44100, 48000);
        const double b = sine_residual_db(*k, 48000, 44100);
        std::printf("| %s | %s | %s |\n", k->name.c_str(), cell(-a).c_str(), cell(-b).c_str());
    }
    std::printf("\n");

    // Each sinc quality to its plain kernel and, on each fast path, to its
    // matched peers.
    const char *const peers[3][3] = {
        {"zita-resampler hlen 96", "swresample soxr prec 28", "speexdsp q10"},
        {"swresample soxr prec 20", "zita-resampler hlen 64", "speexdsp q5"},
        {"zita-resampler hlen 32", "speexdsp q3", "swresample (own engine)"},
    };
    const char *const quality[3] = {"best", "medium", "fastest"};
    std::vector<Pair> pairs;
    for (int q = 0; q < 3; ++q)
        pairs.push_back({std::string("quilvane ") + quality[q],
                         std::string("quilvane ") + quality[q] + " (plain kernel)"});
    for (int q = 0; q < 3; ++q)
        for (const std::string &row : fast_rows(kinds, quality[q]))
            for (const char *peer : peers[q]) pairs.push_back({row, peer});
    print_ratios("Speed ratios (output frames per second of the first over the second, same run).", columns,
                 kinds, out_fps, out_fps, pairs);
}

// The drift case, and the ramps; the ramps' ratios are taken to the
// drift's VResampler figure of the same run (its cost per output frame
// does not depend on the ratio near 1).
void varying_sections(const std::vector<EngineKind> &all, const Options &o) {
    const bool drift = o.runs("drift"), ramp = o.runs("ramp");
    std::vector<std::string> ch_columns;
    for (int ch : kChannels) ch_columns.push_back(std::to_string(ch) + "ch");
    // The ramps' ratios need VResampler's drift figures: without the drift
    // section, it alone is measured at the drift ratio.
    std::vector<const EngineKind *> dkinds = kinds_for(all, kDriftCase);
    if (!drift) {
        const long vr = find(dkinds, "zita VResampler hlen 64");
        dkinds = vr < 0 ? std::vector<const EngineKind *>{} : std::vector<const EngineKind *>{dkinds[static_cast<size_t>(vr)]};
    }
    std::vector<std::vector<double>> d_out, d_in;
    {
        std::vector<Case> cases;
        for (int ch : kChannels)
            cases.push_back({kDrift.in_rate, kDrift.out_rate, ch, constant_feed(kDrift, kBlockFrames)});
        measure_cases(dkinds, cases, o, d_out, d_in);
    }
    const char *const quality[3] = {"best", "medium", "fastest"};
    if (drift) {
        std::printf("## Drift: %d→%d Hz\n\nA constant ratio (1.000012) whose tap offsets never repeat. Millions "
                    "of output frames per second, blocks of %ld input frames, median of %d runs.\n\n",
                    kDrift.in_rate, kDrift.out_rate, kBlockFrames, o.reps);
        print_table("Mframes/s out", ch_columns, dkinds, d_out);
        std::vector<Pair> pairs;
        for (int q = 0; q < 3; ++q)
            for (const std::string &row : fast_rows(dkinds, quality[q])) {
                pairs.push_back({row, "zita VResampler hlen 64"});
                pairs.push_back({row, std::string("quilvane ") + quality[q] + " (plain kernel)"});
            }
        print_ratios("Speed ratios at the drift ratio (same run).", ch_columns, dkinds, d_out, d_out, pairs);
    }
    if (!ramp) return;
    const std::vector<const EngineKind *> rkinds = kinds_for(all, kVaryingCases);
    std::vector<Case> cases;
    std::vector<std::string> columns;
    for (const Ramp &r : kRamps)
        for (int ch : kChannels) {
            cases.push_back({r.rates.in_rate, r.rates.out_rate, ch, ramp_feed(r.rates, kCallFrames)});
            columns.push_back(std::string(r.label) + " " + std::to_string(ch) + "ch");
        }
    std::vector<std::vector<double>> r_out, r_in;
    measure_cases(rkinds, cases, o, r_out, r_in);
    std::printf("## Ramps\n\nThe ratio moves every block of %ld input frames, sinusoidally within +-%.0f %% "
                "(a period of %d blocks), around 1 and around 48000/44100; the converter ramps from one "
                "block's ratio to the next across the block. Millions of output frames per second, median of "
                "%d runs.\n\n",
                kCallFrames, kRampSwing * 100, kRampPeriod, o.reps);
    print_table("Mframes/s out", columns, rkinds, r_out);
    // Ratios to VResampler hlen 64 at the drift ratio, the same channel count.
    const long vr = find(dkinds, "zita VResampler hlen 64");
    if (vr >= 0) {
        std::printf("Speed ratios to zita VResampler hlen 64 at the drift ratio (same run, same channel "
                    "count).\n\n| converter |");
        for (const std::string &c : columns) std::printf(" %s |", c.c_str());
        std::printf("\n|---|");
        for (size_t c = 0; c < columns.size(); ++c) std::printf("---:|");
        std::printf("\n");
        for (int q = 0; q < 3; ++q)
            for (const std::string &row : fast_rows(rkinds, quality[q])) {
                const long a = find(rkinds, row);
                std::printf("| %s |", row.c_str());
                for (size_t c = 0; c < columns.size(); ++c)
                    std::printf(" %s |", cell(r_out[c][static_cast<size_t>(a)] /
                                              d_out[c % std::size(kChannels)][static_cast<size_t>(vr)])
                                             .c_str());
                std::printf("\n");
            }
        std::printf("\n");
    }
}

// Single calls of blocks of 480 input frames, for the converters on the
// default path and on the other fast paths but the baseline.
void calls_section(const std::vector<EngineKind> &all, const Options &o) {
    struct CallCase {
        const char *label;
        Direction rates;
        bool ramp;
    };
    const CallCase kCallCases[] = {{"44100→48000", {44100, 48000}, false},
                                   {"48000→44100", {48000, 44100}, false},
                                   {"drift", kDrift, false},
                                   {"ramp around 1", kRamps[0].rates, true}};
    // A second is 100 blocks (at 48 kHz, the drift's nominal rate too).
    const long settling = 100;
    const long calls = o.quick ? 200 : 500;
    const int streams = o.quick ? 3 : 5;
    std::printf("## Single calls\n\nBlocks of %ld input frames; %d new streams of %ld calls each, one block "
                "a call, the first %ld calls counting as the first second. First: the first call of a new "
                "converter; worst 1st s: the slowest call of the first second; median and worst: of the calls "
                "after it. Microseconds, each the median over the streams.\n\n"
                "| converter | case | ch | first | worst 1st s | median | worst | worst / median | first / "
                "median |\n|---|---|---:|---:|---:|---:|---:|---:|---:|\n",
                kCallFrames, streams, calls, settling);
    for (const EngineKind &k : all) {
        const bool on_path = k.group == "quilvane" ||
                             (k.group == "path" && k.name.find("sse2") == std::string::npos &&
                              k.name.find("portable") == std::string::npos);
        if (!on_path) continue;
        for (const CallCase &cc : kCallCases)
            for (int ch : {1, 2}) {
                const Case c{cc.rates.in_rate, cc.rates.out_rate, ch,
                             cc.ramp ? ramp_feed(cc.rates, kCallFrames) : constant_feed(cc.rates, kCallFrames)};
                const CallTimes t = measure_calls(k, c, calls, settling, streams);
                if (!t.valid) continue;
                std::printf("| %s | %s | %d | %s | %s | %s | %s | %s | %s |\n", k.name.c_str(), cc.label, ch,
                            cell(t.first * 1e6).c_str(), cell(t.first_worst * 1e6).c_str(),
                            cell(t.median * 1e6).c_str(),
                            cell(t.worst * 1e6).c_str(), cell(t.worst / t.median).c_str(),
                            cell(t.first / t.median).c_str());
                std::fflush(stdout);
            }
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--time") && i + 1 < argc) o.time = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) o.reps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--quick")) { o.time = 0.03; o.reps = 3; o.quick = true; }
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--section") && i + 1 < argc) o.sections.push_back(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--time SECONDS] [--reps N] [--quick] [--only TEXT] "
                         "[--section fixed|drift|ramp|calls]...\n",
                         argv[0]);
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

    std::printf("The rows \"quilvane best\", \"medium\" and \"fastest\" ran the kernel path %s.\n\n",
                kernel_path_measured().c_str());
    if (o.runs("fixed")) fixed_section(kinds, o);
    if (o.runs("drift") || o.runs("ramp")) varying_sections(kinds, o);
    if (o.runs("calls")) calls_section(kinds, o);
    return 0;
}
