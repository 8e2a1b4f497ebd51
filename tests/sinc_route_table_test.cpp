// The route table (sinc/kernel_route_table.h) against what it claims: every
// route is taken by the streams its row names, with the plain kernel's
// bits, and the table in docs/architecture.md is the table's own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quilvane.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/kernel_routes.h"
#include "sinc/sinc_state.h"
#include "sinc_kernel_test_util.h"

namespace {

using sinc_kernel_test::has_x86_routes;
using sinc_kernel_test::route_counts;

struct RouteStream {
    int converter;
    int channels;
    double ratio;
    double ramp_to;  // 0: constant
    long block;      // input frames a call
    int path;
};

// A row of the table: an entry (route < 0) or one of its routes.
struct TableRow {
    int route;
    const char *name;  // the entry's id or the route's name
    const char *step, *isa, *function, *file, *taken_for;
    std::vector<RouteStream> streams;
};

#define ENTRY_ROW(entry, step, isa, function, file, taken_for) {-1, #entry, #step, #isa, function, file, taken_for, {}},
#define ROUTE_ROW(id, name, ...) {SINC_ROUTE_##id, name, nullptr, nullptr, nullptr, nullptr, nullptr, {__VA_ARGS__}},
#define STREAM_OF(converter, channels, ratio, ramp_to, block, path) \
    RouteStream{SRC_CONV_SINC_##converter, channels, ratio, ramp_to, block, SINC_KERNEL_##path}
const std::vector<TableRow> kTable = {QUILVANE_SINC_ROUTE_TABLE(ENTRY_ROW, ROUTE_ROW, STREAM_OF)};
#undef ENTRY_ROW
#undef ROUTE_ROW
#undef STREAM_OF

// A route with its entry.
struct Route {
    const TableRow *row;
    const TableRow *entry;
};

std::vector<Route> routes() {
    std::vector<Route> out;
    const TableRow *entry = nullptr;
    for (const TableRow &r : kTable)
        if (r.route < 0)
            entry = &r;
        else
            out.push_back({&r, entry});
    return out;
}

// The routes that no stream is known to take (frames made by hand might
// reach them, a stream does not): none. A route that no stream takes is
// removed rather than kept in this list.
const std::vector<int> kRoutesWithoutStream = {};

TEST(SincRouteTable, EveryRouteHasOneRowUnderAnEntryAndItsStreams) {
    const std::vector<Route> all = routes();
    ASSERT_EQ(static_cast<int>(all.size()), SINC_ROUTES);
    std::vector<int> without;
    for (int i = 0; i < SINC_ROUTES; ++i) {
        EXPECT_EQ(all[i].row->route, i) << "the ids follow the rows";
        EXPECT_NE(all[i].entry, nullptr) << all[i].row->name;
        if (all[i].row->streams.empty())
            without.push_back(i);
    }
    EXPECT_EQ(without, kRoutesWithoutStream) << "a route names the streams that take it";
}

const char *converter_name(int converter) {
    return converter == SRC_CONV_SINC_BEST ? "best" : converter == SRC_CONV_SINC_MEDIUM ? "medium" : "fastest";
}

std::string ratio_text(double r) {
    char s[32];
    std::snprintf(s, sizeof s, "%.6g", r);
    return s;
}

const char *path_name(int path) {
    const char *const names[SINC_KERNEL_PATHS] = {"plain", "portable", "avx2", "avx512"};
    return names[path];
}

std::string stream_text(const RouteStream &s) {
    std::string t = std::string(converter_name(s.converter)) + " " + std::to_string(s.channels) + " ch at " +
                    ratio_text(s.ratio);
    if (s.ramp_to > 0.0)
        t += " to " + ratio_text(s.ramp_to) + " and back";
    return t + ", blocks of " + std::to_string(s.block) + " (" + path_name(s.path) + ")";
}

// The stream through a path: 24576 input frames in its blocks, the ratio
// constant or ramping from the stream's ratio to its ramp_to and back, a
// block each way in turn; false when the machine cannot run the path.
bool run_stream(const RouteStream &s, int path, std::vector<float> &out) {
    int err = 0;
    SRC_STATE *state = src_new(s.converter, s.channels, &err);
    if (state == nullptr)
        ADD_FAILURE() << src_strerror(err);
    if (state == nullptr || !sinc_select_kernel(state, path)) {
        src_delete(state);
        return false;
    }
    const long kBlock = s.block, kBlocks = 6 * 4096 / s.block;
    std::vector<float> in(static_cast<size_t>(kBlock * s.channels));
    const double top = s.ramp_to > s.ratio ? s.ramp_to : s.ratio;
    std::vector<float> block(static_cast<size_t>((static_cast<double>(kBlock) * top + 64) * s.channels));
    unsigned seed = 12345u;
    out.clear();
    for (long b = 0; b < kBlocks; ++b) {
        for (float &x : in) {
            seed = seed * 1664525u + 1013904223u;
            x = static_cast<float>((seed >> 8) / 16777216.0 - 0.5);
        }
        SRC_DATA d{};
        d.data_in = in.data();
        d.in_frames = kBlock;
        d.data_out = block.data();
        d.out_frames = static_cast<long>(block.size()) / s.channels;
        d.ratio = s.ramp_to > 0.0 && b % 2 == 1 ? s.ramp_to : s.ratio;
        EXPECT_EQ(src_process(state, &d), 0);
        out.insert(out.end(), block.begin(), block.begin() + d.out_frames_made * s.channels);
    }
    src_delete(state);
    return true;
}

// Only the 32-bit Arm build has the Arm routes, and no x86 ones.
#if defined(__arm__)
constexpr bool kArmBuild = true;
#else
constexpr bool kArmBuild = false;
#endif

class SincRouteStream : public ::testing::TestWithParam<Route> {};

TEST_P(SincRouteStream, IsTakenByItsStreamsWithThePlainBits) {
    const Route &r = GetParam();
    const std::string isa = r.entry->isa;
    if ((isa == "ARM" && !kArmBuild) || (isa == "X86" && kArmBuild))
        GTEST_SKIP() << "a route of the " << isa << " build";
    if (r.row->streams.empty())
        GTEST_SKIP() << "no stream is known to take it";
    int run = 0;
    for (const RouteStream &s : r.row->streams) {
        SCOPED_TRACE(stream_text(s));
        // A build for a CPU with AVX2 (-march=native) has the x86 routes in
        // its portable path, which take the generic routes' frames.
        if (s.path == SINC_KERNEL_PORTABLE && isa == "ANY" && has_x86_routes(SINC_KERNEL_PORTABLE)) {
            std::printf("[ skipped  ] %s: this build's portable path has routes of its own\n", stream_text(s).c_str());
            continue;
        }
        std::vector<float> fast, plain;
        sinc_route_counts_clear();
        if (!run_stream(s, s.path, fast)) {
            std::printf("[ skipped  ] %s: no such path on this machine\n", stream_text(s).c_str());
            continue;
        }
        ++run;
        EXPECT_GT(sinc_route_count(r.row->route), 0) << "the routes taken were" << route_counts();
        ASSERT_TRUE(run_stream(s, SINC_KERNEL_PLAIN, plain));
        ASSERT_EQ(fast.size(), plain.size());
        EXPECT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(float) * fast.size()), 0);
    }
    if (run == 0)
        GTEST_SKIP() << "none of its streams runs here";
}

INSTANTIATE_TEST_SUITE_P(Table, SincRouteStream, ::testing::ValuesIn(routes()),
                         [](const ::testing::TestParamInfo<Route> &info) {
                             std::string n = info.param.row->name;
                             for (char &c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// The route table as docs/architecture.md has it: an entry's row, then its
// routes' rows.
std::string doc_table() {
    std::string t = "| step | route | function (in `sinc/`) | taken for | streams that take it |\n"
                    "|---|---|---|---|---|\n";
    for (const TableRow &r : kTable) {
        if (r.route < 0) {
            t += std::string("| ") + r.step + " | | `" + r.function + "` (`" + r.file + "`) | " + r.taken_for +
                 " | |\n";
            continue;
        }
        std::string streams;
        for (const RouteStream &s : r.streams) streams += (streams.empty() ? "" : "; ") + stream_text(s);
        t += std::string("| | ") + r.name + " | | | " + streams + " |\n";
    }
    return t;
}

TEST(SincRouteTable, TheArchitectureNoteHasTheTable) {
    const std::string path = std::string(QUILVANE_TEST_DATA_DIR) + "/../../docs/architecture.md";
    std::ifstream in(path);
    if (!in)
        GTEST_SKIP() << "no " << path << " beside the test data here";
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::string begin = "<!-- the route table, from sinc/kernel_route_table.h -->\n";
    const std::string end = "<!-- end of the route table -->";
    const size_t a = doc.find(begin), b = doc.find(end);
    ASSERT_NE(a, std::string::npos) << "the note's route table begins with " << begin;
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(doc.substr(a + begin.size(), b - a - begin.size()), doc_table())
        << "the table the note should have:\n"
        << doc_table();
}

}  // namespace
