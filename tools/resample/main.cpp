// quilvane-resample: converts an audio file to another sample rate, or with
// --demo (or no arguments) shows what every converter does to a test signal.
#include <quilvane.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "converters.h"
#include "demo.h"
#include "failure.h"
#include "options.h"
#include "progress.h"
#include "sample_io.h"
#include "sf_info.h"
#include "file_types.h"
#include "input_file.h"
#include "metadata.h"
#include "output_file.h"
#include "stream.h"
#include "temp_files.h"

namespace resample {

namespace {

int convert_file(const Options &opt) {
    InputFile input(opt.input);
    const SF_INFO &in_info = input.info();
    const int channels = in_info.channels;
    const int in_rate = rate_of(in_info);

    // The converter runs at the ratio of the two whole rates, so that the
    // samples are those of the rate the file is labelled with.
    long out_rate;
    if (opt.rate) {
        out_rate = *opt.rate;
    } else {
        const double rate = std::nearbyint(in_rate * opt.ratio->numerator / opt.ratio->denominator);
        if (!(rate >= 1.0 && rate <= 2147483647.0))
            throw UsageError("ratio " + std::to_string(opt.ratio->value()) +
                             " gives no valid output rate from " + std::to_string(in_rate) + " Hz");
        out_rate = static_cast<long>(rate);
    }
    const double ratio = static_cast<double>(out_rate) / in_rate;
    if (!src_is_valid_ratio(ratio))
        throw UsageError("rate " + std::to_string(out_rate) + " Hz is out of reach of the input's " +
                         std::to_string(in_rate) +
                         " Hz (the ratio must lie within [1/256, 256])");

    check_output_path(opt.output, input);
    const Metadata metadata = read_metadata(input.handle(), channels);
    FormatRequest request;
    request.input_format = in_info.format;
    request.asked_subtype = opt.sample_format;
    request.channels = channels;
    request.rate = static_cast<int>(out_rate);
    request.channel_map = !metadata.channel_map.empty();
    const int format = choose_output_format(type_of_path(opt.output), request);
    install_interrupt_cleanup();
    OutputFile output(opt.output, format, channels, static_cast<int>(out_rate));
    const std::string lost = write_metadata(output.handle(), metadata);
    if (!lost.empty() && !opt.quiet)
        std::fprintf(stderr, "quilvane-resample: note: %s cannot hold %s of '%s'\n",
                     describe_format(format).c_str(), lost.c_str(), opt.input.c_str());

    FrameReader reader(input.handle(), in_info.format, channels);
    FrameWriter writer(output.handle(), format, channels,
                       dither_wanted(opt.dither, format & SF_FORMAT_SUBMASK, false));
    ProgressBar bar(!opt.quiet, in_info.frames);
    const auto started = std::chrono::steady_clock::now();
    const StreamResult result =
        convert_stream(opt.converter, channels, ratio,
                       [&reader](float *out, long frames) { return reader.read(out, frames); },
                       [&writer](const float *in, long frames) { writer.write(in, frames); },
                       [&bar](std::int64_t done) { bar.update(done); });
    bar.finish();
    output.commit();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (!opt.quiet)
        std::printf("%s: %d Hz -> %ld Hz, %d channel%s, %lld -> %lld frames, %s, %s, %.2f s\n",
                    opt.output.c_str(), in_rate, out_rate, channels,
                    channels == 1 ? "" : "s", static_cast<long long>(result.frames_in),
                    static_cast<long long>(result.frames_out),
                    converter_display_name(opt.converter).c_str(), describe_format(format).c_str(),
                    seconds);
    if (writer.clipped() > 0)
        std::fprintf(stderr, "quilvane-resample: warning: %llu sample%s clipped in '%s'\n",
                     static_cast<unsigned long long>(writer.clipped()),
                     writer.clipped() == 1 ? "" : "s", opt.output.c_str());
    return kExitOk;
}

int run(int argc, char **argv) {
    const Options opt = parse_options(argc, argv);
    switch (opt.action) {
    case Options::Action::kHelp:
        std::fputs(usage_text(), stdout);
        return kExitOk;
    case Options::Action::kVersion:
        std::printf("quilvane-resample, library %s\n", src_get_version());
        return kExitOk;
    case Options::Action::kDemo:
        return run_demo();
    case Options::Action::kConvert:
        break;
    }
    return convert_file(opt);
}

}  // namespace

}  // namespace resample

int main(int argc, char **argv) {
    try {
        return resample::run(argc, argv);
    } catch (const resample::Failure &failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "quilvane-resample: %s\n", failure.what());
        return failure.status;
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "quilvane-resample: %s\n", e.what());
        return resample::kExitFailure;
    }
}
