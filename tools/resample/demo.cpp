/*
 * Generates a two-tone stereo signal in memory, puts it through convert_stream once per converter
 * id and prints a table row of frame counts, speed and SNR per channel. run_demo makes the signal
 * and does the printing; run_one supplies the source and sink callbacks, times the conversion and
 * measures what came out. The signal is shared by the runs and only read, so the rows can be
 * compared.
 */
#include "demo.h"

#include <quilvane.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "converters.h"
#include "failure.h"
#include "stream.h"
#include "tone_fit.h"

namespace resample {

namespace {

constexpr int kInRate = 44100;
constexpr int kOutRate = 48000;
constexpr int kChannels = 2;
// Three seconds of input, 132300 frames.
constexpr long kFrames = 3 * kInRate;
// One tone per channel: a low one, and one near the top of the band, where
// the unfiltered converters' images come closest.
constexpr double kTone[kChannels] = {997.0, 15013.0};
// Half of full scale, which the heading prints as -6 dBFS.
constexpr double kAmplitude = 0.5;

struct Row {
    int id;
    std::int64_t frames_in, frames_out;
    double seconds;
    double snr[kChannels];
};

Row run_one(int id, const std::vector<float> &signal) {
    const double ratio = static_cast<double>(kOutRate) / kInRate;
    std::vector<float> output;
    // 132300 frames at 48000/44100 make about 144000; the 4096 spare frames keep a slightly longer
    // output from reallocating while the clock runs.
    output.reserve(static_cast<size_t>(kFrames * ratio + 4096) * kChannels);
    long next = 0;
    // Gives out no more than is left of the signal. Once next reaches kFrames it returns 0, again
    // on any later call.
    const auto source = [&](float *out, long frames) {
        const long n = std::min(frames, kFrames - next);
        std::copy_n(signal.begin() + next * kChannels, n * kChannels, out);
        next += n;
        return n;
    };
    const auto sink = [&](const float *in, long frames, StagedFrames *) {
        output.insert(output.end(), in, in + frames * kChannels);
    };
    // The time covers the whole of convert_stream, including the copying in the two callbacks.
    const auto started = std::chrono::steady_clock::now();
    const StreamResult result = convert_stream(id, kChannels, ratio, 1, source, FrameStage(), {}, sink, [](std::int64_t) {});
    Row row{id, result.frames_in, result.frames_out,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), {}};
    // The middle 80%, clear of the start and end of the stream.
    const auto frames = static_cast<size_t>(result.frames_out);
    // Of 144000 frames, 14400 are dropped at each end and 115200 measured. The test below fails
    // only for empty output, which then reports 0 dB.
    const size_t skip = frames / 10;
    // Samples are interleaved, so channel c is read from offset c in strides of kChannels. Its
    // tone is given in cycles per output frame, 997/48000 for the first.
    for (int c = 0; c < kChannels; ++c)
        row.snr[c] = frames > 2 * skip
                         ? tone_snr_db(output.data() + skip * kChannels + c, frames - 2 * skip,
                                       kChannels, kTone[c] / kOutRate)
                         : 0.0;
    return row;
}

}  // namespace

int run_demo() {
    std::vector<float> signal(static_cast<size_t>(kFrames) * kChannels);
    for (long n = 0; n < kFrames; ++n)
        for (int c = 0; c < kChannels; ++c)
            signal[static_cast<size_t>(n * kChannels + c)] = static_cast<float>(
                kAmplitude * std::sin(2.0 * std::numbers::pi * kTone[c] * n / kInRate));

    std::printf("%s\n", src_get_version());
    std::printf("Test signal: %ld frames at %d Hz, %d channels (%.0f Hz and %.0f Hz sines at %.0f dBFS),\n"
                "converted to %d Hz in blocks of %ld frames.\n\n",
                kFrames, kInRate, kChannels, kTone[0], kTone[1], 20.0 * std::log10(kAmplitude),
                kOutRate, kInputBlockFrames);
    std::printf("%-2s  %-26s %9s %10s %9s %11s %12s %12s\n", "id", "converter", "frames in",
                "frames out", "time ms", "Mframes/s", "SNR 997 Hz", "SNR 15 kHz");
    int status = kExitOk;
    for (int id = 0; id < kConverterCount; ++id) {
        // Caught per converter: a Failure puts its message in that row and the loop goes on, but
        // the exit status stays a failure.
        try {
            const Row row = run_one(id, signal);
            std::printf("%-2d  %-26s %9lld %10lld %9.1f %11.1f %9.1f dB %9.1f dB\n", id,
                        converter_display_name(id).c_str(),
                        static_cast<long long>(row.frames_in), static_cast<long long>(row.frames_out),
                        row.seconds * 1e3,
                        row.seconds > 0 ? static_cast<double>(row.frames_in) / row.seconds / 1e6 : 0.0,
                        row.snr[0], row.snr[1]);
        } catch (const Failure &failure) {
            std::printf("%-2d  %-26s %s\n", id, converter_display_name(id).c_str(), failure.what());
            status = kExitFailure;
        }
    }
    std::printf("\nSNR: the fitted sine against everything else in the output (noise,\n"
                "distortion, images), over the middle 80%% of the stream.\n");
    return status;
}

}  // namespace resample
