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
//     converter, the median and the worst call after the first second;
//   - drifts: constant ratios of +-12, +-100 and +-1000 ppm around 1 and
//     around 48000/44100, each engine made for the nominal rates and told
//     the drifted ratio, beside the peers' variable-rate modes;
//   - servo: the ratio moved every block of 256, 480 or 1024 frames by a
//     random walk within +-100 ppm (crossing 1), against the ratio held at
//     the nominal one x 1.0001 in blocks of the same size;
//   - cost: creating and deleting a converter, the heap it holds (the first
//     and each further one), and its first call against a median call; and
//     the first call over a median one for each quality at 1, 2 and 8
//     channels and four opening ratios.
//
//   quilvane_compare [--time SECONDS] [--reps N] [--quick] [--only TEXT] [--section NAME]...
//
// --only keeps the engines whose name contains TEXT (the pairs need both);
// --section runs only the named sections (fixed, drift, ramp, calls,
// drifts, servo, cost); without it, all run.
#include <malloc.h>
#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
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

// The engines that follow a ratio they are told: the converters on the
// default path and on the other fast paths but the baseline, and the peers'
// variable-rate modes.
std::vector<const EngineKind *> follow_kinds(const std::vector<EngineKind> &all) {
    std::vector<const EngineKind *> k;
    for (const EngineKind &e : all) {
        if (!(e.cases & kFollowCases) || e.group == "plain") continue;
        if (e.group == "quilvane" && (e.name == "quilvane hold" || e.name == "quilvane linear")) continue;
        if (e.group == "path" && (e.name.find("sse2") != std::string::npos ||
                                  e.name.find("portable") != std::string::npos))
            continue;
        k.push_back(&e);
    }
    return k;
}

// A table of labelled rows by the sinc converters' fast rows (columns), each
// cell value(row, engine).
template <class Value>
void print_fast_table(const char *heading, const std::vector<std::string> &labels,
                      const std::vector<const EngineKind *> &kinds, Value value) {
    const char *const quality[3] = {"best", "medium", "fastest"};
    std::vector<std::string> fast;
    for (int q = 0; q < 3; ++q)
        for (const std::string &row : fast_rows(kinds, quality[q])) fast.push_back(row);
    std::printf("%s\n\n| case |", heading);
    for (const std::string &f : fast) std::printf(" %s |", f.c_str());
    std::printf("\n|---|");
    for (size_t k = 0; k < fast.size(); ++k) std::printf("---:|");
    std::printf("\n");
    for (size_t r = 0; r < labels.size(); ++r) {
        std::printf("| %s |", labels[r].c_str());
        for (const std::string &f : fast)
            std::printf(" %s |", cell(value(r, static_cast<size_t>(find(kinds, f)))).c_str());
        std::printf("\n");
    }
    std::printf("\n");
}

// A table of cases (rows) by engines (columns), then each fast row's speed
// over VResampler hlen 64's in the same case.
void print_case_rows(const std::vector<std::string> &rows, const std::vector<const EngineKind *> &kinds,
                     const std::vector<std::vector<double>> &fps) {
    std::printf("| case |");
    for (const EngineKind *k : kinds) std::printf(" %s |", k->name.c_str());
    std::printf("\n|---|");
    for (size_t k = 0; k < kinds.size(); ++k) std::printf("---:|");
    std::printf("\n");
    for (size_t r = 0; r < rows.size(); ++r) {
        std::printf("| %s |", rows[r].c_str());
        for (size_t k = 0; k < kinds.size(); ++k) std::printf(" %s |", cell(fps[r][k] * 1e-6).c_str());
        std::printf("\n");
    }
    std::printf("\n");
    const long vr = find(kinds, "zita VResampler hlen 64");
    if (vr < 0) return;
    print_fast_table("Speed over zita VResampler hlen 64 (output frames per second, same run, same case).", rows,
                     kinds, [&](size_t r, size_t k) { return fps[r][k] / fps[r][static_cast<size_t>(vr)]; });
}

// Per fast row, the cost of each pair's second case over its first (time
// per output frame: the first's speed over the second's), for the pairs of
// rows given as (reference, case).
void print_cost_ratios(const char *title, const std::vector<std::pair<size_t, size_t>> &pairs,
                       const std::vector<std::string> &labels, const std::vector<const EngineKind *> &kinds,
                       const std::vector<std::vector<double>> &fps) {
    print_fast_table(title, labels, kinds,
                     [&](size_t p, size_t k) { return fps[pairs[p].first][k] / fps[pairs[p].second][k]; });
}

struct Centre {
    const char *label;
    Direction rates;
};
constexpr Centre kCentres[] = {{"1", {48000, 48000}}, {"48000/44100", {44100, 48000}}};

// A case made for the centre's rates and told `ratio`, or a servo around it.
Case told_case(const Direction &d, int ch, long frames, double ratio, double walk) {
    Feed f{frames, ratio};
    f.walk = walk;
    f.told = true;
    return Case{d.in_rate, d.out_rate, ch, f};
}

void drifts_section(const std::vector<EngineKind> &all, const Options &o) {
    const std::vector<const EngineKind *> kinds = follow_kinds(all);
    const int kPpm[] = {12, 100, 1000};
    std::vector<Case> cases;
    std::vector<std::string> rows;
    std::vector<std::pair<size_t, size_t>> pairs;  // (above, below) per ppm, centre and channels
    std::vector<std::string> pair_labels;
    for (const Centre &c : kCentres)
        for (int ppm : kPpm)
            for (int ch : kChannels) {
                const double centre = static_cast<double>(c.rates.out_rate) / c.rates.in_rate;
                for (int sign : {+1, -1}) {
                    cases.push_back(told_case(c.rates, ch, kBlockFrames, centre * (1.0 + sign * ppm * 1e-6), 0.0));
                    rows.push_back(std::string(c.label) + (sign > 0 ? " +" : " -") + std::to_string(ppm) +
                                   " ppm " + std::to_string(ch) + "ch");
                }
                pairs.push_back({cases.size() - 2, cases.size() - 1});
                pair_labels.push_back(std::string(c.label) + " -/+" + std::to_string(ppm) + " ppm " +
                                      std::to_string(ch) + "ch");
            }
    std::vector<std::vector<double>> out_fps, in_fps;
    measure_cases(kinds, cases, o, out_fps, in_fps);
    std::printf("## Drifts\n\nConstant ratios a little above and below 1 and 48000/44100, each engine made "
                "for the nominal rates and told the drifted ratio before every block (VResampler by its "
                "relative ratio, soxr by its io ratio, libswresample by its compensation). Millions of "
                "output frames per second, blocks of %ld input frames, median of %d runs.\n\n",
                kBlockFrames, o.reps);
    print_case_rows(rows, kinds, out_fps);
    // Each engine's output over its input in the timed runs, against the
    // ratio it was told: an engine that did not follow the drift is named.
    // A short run ends within a frame or so of its position, a few ppm of
    // what it made: the bound is above that, and below the 100 and 1000 ppm
    // drifts that an engine ignoring the ratio would miss.
    for (size_t c = 0; c < cases.size(); ++c)
        for (size_t k = 0; k < kinds.size(); ++k) {
            const double dev = out_fps[c][k] / in_fps[c][k] / cases[c].feed.center - 1.0;
            if (std::fabs(dev) > 30e-6)
                std::printf("Note: %s in case %s made %.1f ppm off the ratio it was told.\n\n",
                            kinds[k]->name.c_str(), rows[c].c_str(), dev * 1e6);
        }
    print_cost_ratios("Cost of a drift below over the same drift above (time per output frame, same run).",
                      pairs, pair_labels, kinds, out_fps);
}

void servo_section(const std::vector<EngineKind> &all, const Options &o) {
    const std::vector<const EngineKind *> kinds = follow_kinds(all);
    const long kServoBlocks[] = {256, 480, 1024};
    const double kWalk = 100e-6;
    std::vector<Case> cases;
    std::vector<std::string> rows;
    std::vector<std::pair<size_t, size_t>> pairs;  // (held, servo)
    std::vector<std::string> pair_labels;
    for (const Centre &c : kCentres)
        for (long frames : kServoBlocks)
            for (int ch : kChannels) {
                const double centre = static_cast<double>(c.rates.out_rate) / c.rates.in_rate;
                const std::string tail = " " + std::to_string(frames) + "-frame blocks " + std::to_string(ch) + "ch";
                cases.push_back(told_case(c.rates, ch, frames, centre * (1.0 + kWalk), 0.0));
                rows.push_back(std::string("held at ") + c.label + " x 1.0001," + tail);
                cases.push_back(told_case(c.rates, ch, frames, centre, kWalk));
                rows.push_back(std::string("servo around ") + c.label + "," + tail);
                pairs.push_back({cases.size() - 2, cases.size() - 1});
                pair_labels.push_back(std::string(c.label) + "," + tail);
            }
    std::vector<std::vector<double>> out_fps, in_fps;
    measure_cases(kinds, cases, o, out_fps, in_fps);
    std::printf("## Servo\n\nThe ratio moved every block by a bounded random walk within +-100 ppm of the "
                "centre (steps of up to 25 ppm pulled back toward the centre, crossing it about every six blocks), the way a loop that locks two clocks drives a "
                "converter, beside the ratio held at the centre x 1.0001 in blocks of the same size. Millions "
                "of output frames per second, median of %d runs.\n\n",
                o.reps);
    print_case_rows(rows, kinds, out_fps);
    print_cost_ratios("Cost of the servo over the held ratio (time per output frame, same run).", pairs,
                      pair_labels, kinds, out_fps);
}

// Heap bytes in use, mapped blocks included.
double heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The first call of a stream over a median call, for each quality at 1, 2
// and 8 channels, at the ratios a stream most often opens with and at a
// drift: what a stream opened while others run pays at once.
void first_call_table(const std::vector<EngineKind> &all, const Options &o) {
    const Direction kOpenings[] = {{44100, 48000}, {48000, 44100}, {1000012, 1000000}, {44100, 16000}};
    std::printf("First call of a new stream over a median call after the first second (blocks of %ld frames), "
                "the median of %d streams.\n\n| engine | channels |",
                kCallFrames, o.quick ? 3 : 5);
    for (const Direction &d : kOpenings) std::printf(" %d→%d |", d.in_rate, d.out_rate);
    std::printf("\n|---|---:|");
    for (size_t i = 0; i < std::size(kOpenings); ++i) std::printf("---:|");
    std::printf("\n");
    for (const EngineKind &k : all) {
        if (k.group != "quilvane" || k.name == "quilvane hold" || k.name == "quilvane linear") continue;
        for (int ch : kChannels) {
            std::printf("| %s | %d |", k.name.c_str(), ch);
            for (const Direction &d : kOpenings) {
                const Case c{d.in_rate, d.out_rate, ch, constant_feed(d, kCallFrames)};
                const CallTimes ct = measure_calls(k, c, o.quick ? 200 : 500, 100, o.quick ? 3 : 5);
                std::printf(" %s |", ct.valid ? cell(ct.first / ct.median).c_str() : "n/a");
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("\n");
}

void cost_section(const std::vector<EngineKind> &all, const Options &o) {
    const Direction d{44100, 48000};
    const int ch = 2;
    const int creations = o.quick ? 20 : 100;
    const int further = 8;
    std::printf("## Cost of a converter\n\n%d→%d, %d channels. Create: making and deleting one, the median "
                "of %d, microseconds, alone and while another of the kind is alive. Heap: bytes in use (malloc's count, mapped blocks included) after "
                "making the first converter, then what each of %d further ones adds, then what the first "
                "holds after 100 blocks of %ld frames; MB. First / median: the first call of a new stream "
                "over a median call after the first second (blocks of %ld frames).\n\n"
                "| engine | create µs | create beside one, µs | heap, first MB | heap, each further MB | heap after 100 blocks MB | "
                "first call µs | median call µs | first / median |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
                d.in_rate, d.out_rate, ch, creations, further, kCallFrames, kCallFrames);
    const std::vector<float> sig = noise(kCallFrames * 101, ch);
    std::vector<float> out(static_cast<size_t>(kCallFrames * 4 * ch));
    for (const EngineKind &k : all) {
        if (k.group == "plain" || k.group == "path" || k.name == "quilvane hold" || k.name == "quilvane linear")
            continue;
        // Alone, and beside one that stays alive (where an engine shares what
        // its instances have in common, only the first pays for it).
        std::vector<double> t, t_beside;
        for (int i = 0; i < creations; ++i) {
            const double t0 = seconds_now();
            k.make(ch, d.in_rate, d.out_rate).reset();
            t.push_back(seconds_now() - t0);
        }
        {
            std::unique_ptr<Engine> keep = k.make(ch, d.in_rate, d.out_rate);
            for (int i = 0; i < creations; ++i) {
                const double t0 = seconds_now();
                k.make(ch, d.in_rate, d.out_rate).reset();
                t_beside.push_back(seconds_now() - t0);
            }
        }
        const double h0 = heap_bytes();
        std::unique_ptr<Engine> first = k.make(ch, d.in_rate, d.out_rate);
        if (!first) continue;
        const double h1 = heap_bytes();
        std::vector<std::unique_ptr<Engine>> more;
        for (int i = 0; i < further; ++i) more.push_back(k.make(ch, d.in_rate, d.out_rate));
        const double h2 = heap_bytes();
        more.clear();
        for (long b = 0; b < 100; ++b)
            first->convert(sig.data() + b * kCallFrames * ch, kCallFrames, out.data(), kCallFrames * 4);
        const double h3 = heap_bytes();
        first.reset();
        const Case c{d.in_rate, d.out_rate, ch, constant_feed(d, kCallFrames)};
        const CallTimes ct = measure_calls(k, c, o.quick ? 200 : 500, 100, o.quick ? 3 : 5);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", k.name.c_str(), cell(median(t) * 1e6).c_str(),
                    cell(median(t_beside) * 1e6).c_str(),
                    cell((h1 - h0) * 1e-6).c_str(), cell((h2 - h1) / further * 1e-6).c_str(),
                    cell((h3 - h0) * 1e-6).c_str(), cell(ct.first * 1e6).c_str(), cell(ct.median * 1e6).c_str(),
                    cell(ct.first / ct.median).c_str());
        std::fflush(stdout);
    }
    std::printf("\n");
    first_call_table(all, o);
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
                         "[--section fixed|drift|ramp|calls|drifts|servo|cost]...\n",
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
    if (o.runs("drifts")) drifts_section(kinds, o);
    if (o.runs("servo")) servo_section(kinds, o);
    if (o.runs("cost")) cost_section(kinds, o);
    return 0;
}
