// Instruction-count driver for quilvane on 32-bit Arm: streams the test
// signal through one converter, under qemu-arm with the counting plugin
// (scripts/bench-arm runs it).
//
//   quilvane_arm_count ENGINE CHANNELS IN_RATE OUT_RATE BLOCKS [held:PPM|servo:PPM]
//
// ENGINE: best, medium, fastest, hold or linear; a sinc converter may name
// a kernel path after a colon ("best:plain", "best:portable"), which the
// converter then uses instead of the one chosen for this machine; "none"
// only makes the signal. Linked with the library's internals for that
// choice; the rest goes through the public interface.
//
//   quilvane_arm_count --paths
//
// prints the kernel paths this build runs, the one chosen first.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/arm/count_stream.h"
#include "quilvane.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/sinc_state.h"

namespace {

struct QuilvaneEngine : insn_count::Engine {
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
            if (src_process(src, &d) != 0) {
                std::fprintf(stderr, "src_process failed\n");
                std::exit(1);
            }
            if (d.in_frames_used == 0 && d.out_frames_made == 0) break;
            in += d.in_frames_used * channels;
            frames -= d.in_frames_used;
            made += d.out_frames_made;
        }
        return made;
    }
    bool set_ratio(double r) override {
        ratio = r;
        return true;
    }
};

int converter_id(const std::string &name) {
    static const char *const names[] = {"best", "medium", "fastest", "hold", "linear"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i]) return i;
    return -1;
}

// The kernel path of that name, or -1.
int kernel_path(const std::string &name) {
    for (int p = 0; p < SINC_KERNEL_PATHS; ++p) {
        const char *n = sinc_kernel_path_name(p);
        if (n && name == n) return p;
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--paths")) {
        const int chosen = sinc_kernel_default_path();
        std::printf("%s", sinc_kernel_path_name(chosen));
        for (int p = 0; p < SINC_KERNEL_PATHS; ++p)
            if (p != chosen && sinc_kernel_for(p, 1) != nullptr) std::printf(" %s", sinc_kernel_path_name(p));
        std::printf("\n");
        return 0;
    }
    const insn_count::Args a = insn_count::parse_args(
        argc, argv, "none, best, medium, fastest, hold, linear; best:plain and so on for a kernel path");
    const double ratio = static_cast<double>(a.out_rate) / a.in_rate;
    const std::string engine = a.engine;
    if (engine == "none")
        return insn_count::report(insn_count::stream_blocks(nullptr, a.channels, a.blocks, ratio, a.feed));

    const size_t colon = engine.find(':');
    const int conv = converter_id(engine.substr(0, colon));
    int error = 0;
    SRC_STATE *s = conv < 0 ? nullptr : src_new(conv, a.channels, &error);
    if (!s) {
        std::fprintf(stderr, "%s: cannot make converter '%s' (%s)\n", argv[0], a.engine,
                     conv < 0 ? "unknown" : src_strerror(error));
        return 1;
    }
    if (colon != std::string::npos) {
        const int path = kernel_path(engine.substr(colon + 1));
        if (path < 0 || !sinc_select_kernel(s, path)) {
            std::fprintf(stderr, "%s: no kernel path '%s' for this converter here\n", argv[0],
                         engine.substr(colon + 1).c_str());
            return 1;
        }
    }
    QuilvaneEngine e(s, a.channels, ratio);
    return insn_count::report(insn_count::stream_blocks(&e, a.channels, a.blocks, ratio, a.feed));
}
