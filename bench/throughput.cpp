// Throughput of every converter through the public interface: input and
// output frames per second while streaming blocks of 4096 input frames. The
// library's objects are linked in, so that the label of a sinc converter can
// say which kernel path it measured (QUILVANE_KERNEL chooses it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "noise.h"
#include "quilvane.h"
#include "sinc/sinc_state.h"

namespace {

constexpr long kBlockFrames = 4096;
// Enough distinct input that the stream does not sit in one cache line.
constexpr long kSignalFrames = 16 * kBlockFrames;

struct RatioCase {
    const char *label;
    double ratio;
};

constexpr RatioCase kRatios[] = {
    {"44100to48000", 48000.0 / 44100.0},
    {"48000to44100", 44100.0 / 48000.0},
    {"96000to44100", 44100.0 / 96000.0},
    {"x2", 2.0},
};

void bm_convert(benchmark::State &st) {
    const int converter = static_cast<int>(st.range(0));
    const int channels = static_cast<int>(st.range(1));
    const RatioCase &rc = kRatios[st.range(2)];
    int err = 0;
    SRC_STATE *src = src_new(converter, channels, &err);
    if (!src) {
        st.SkipWithError(src_strerror(err));
        return;
    }
    std::string label = std::string(src_get_name(converter) ? src_get_name(converter) : "?") + " " + rc.label;
    if (const char *path = sinc_kernel_path_name(sinc_kernel_path_of(src)))
        label += std::string(" (") + path + " kernel)";
    st.SetLabel(label);
    const std::vector<float> in = bench::noise(kSignalFrames, channels);
    const long out_cap = static_cast<long>(kBlockFrames * rc.ratio) + 64;
    std::vector<float> out(static_cast<size_t>(out_cap) * channels);

    long offset = 0;  // frame of the signal where the next block starts
    int64_t used = 0, made = 0;
    for (auto _ : st) {
        SRC_DATA d{};
        d.data_in = in.data() + offset * channels;
        d.in_frames = kBlockFrames;
        d.data_out = out.data();
        d.out_frames = out_cap;
        d.ratio = rc.ratio;
        const int e = src_process(src, &d);
        if (e != 0) {
            st.SkipWithError(src_strerror(e));
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        used += d.in_frames_used;
        made += d.out_frames_made;
        // The converter may hold back input; carry on from where it stopped.
        offset += d.in_frames_used;
        if (offset + kBlockFrames > kSignalFrames) offset = 0;
    }
    st.counters["in_fps"] = benchmark::Counter(static_cast<double>(used), benchmark::Counter::kIsRate);
    st.counters["out_fps"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
    src_delete(src);
}

void all_cases(benchmark::internal::Benchmark *b) {
    b->ArgNames({"conv", "ch", "ratio"});
    for (int conv = 0; conv <= 4; ++conv)
        for (int ch : {1, 2, 8})
            for (int r = 0; r < static_cast<int>(std::size(kRatios)); ++r) b->Args({conv, ch, r});
}

BENCHMARK(bm_convert)->Apply(all_cases)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("sinc kernel path", sinc_kernel_path_name(sinc_kernel_chosen_path()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
