#include "job.h"

#include <quilvane.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "converters.h"
#include "failure.h"
#include "input_file.h"
#include "length.h"
#include "metadata.h"
#include "output_file.h"
#include "pass_through.h"
#include "processors.h"
#include "sample_io.h"
#include "sf_info.h"
#include "stream.h"

namespace resample {

namespace {

// The rate the output is labelled with: the one asked for, or the input's
// times the ratio, to the nearest whole Hz.
int output_rate(const Options &opt, int in_rate) {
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
    if (!src_is_valid_ratio(static_cast<double>(out_rate) / in_rate) ||
        (opt.ratio && !src_is_valid_ratio(opt.ratio->value())))
        throw UsageError("rate " + std::to_string(out_rate) + " Hz is out of reach of the input's " +
                         std::to_string(in_rate) +
                         " Hz (the ratio must lie within [1/256, 256])");
    return static_cast<int>(out_rate);
}

// The output's type: the one the job was given, else the one its name's
// extension names, else -t's, else (for a stream) the input's.
OutputType output_type(const Options &opt, const Job &job, int input_format) {
    if (job.type.major != 0)
        return job.type;
    if (job.type_from_input)
        return type_of_format(input_format);
    if (job.output != "-") {
        const OutputType named = type_for_name(extension_of(job.output));
        if (named.major != 0)
            return named;
    }
    if (opt.type.major != 0)
        return opt.type;
    if (is_stream_output(job.output))
        return type_of_format(input_format);
    return type_of_path(job.output);  // throws, naming the problem
}

struct Transfer {
    std::int64_t frames_in = 0, frames_out = 0;
    std::uint64_t clipped = 0;
};

// Moves the samples from the input to the output: copied exactly, copied
// through the rounding, or converted (to the exact length or every frame).
Transfer transfer(const Options &opt, const InputFile &input, const OutputFile &output,
                  const JobReport &report, CopyPath path,
                  const std::function<void(std::int64_t)> &advance) {
    const int channels = report.channels;
    Transfer moved;
    if (path != CopyPath::kFloats) {
        moved.frames_in = moved.frames_out =
            copy_exactly(input.handle(), output.handle(), channels, path, advance);
        return moved;
    }
    const int in_format = input.info().format;
    FrameReader reader(input.handle(), in_format, channels);
    FrameWriter writer(output.handle(), report.format, channels,
                       dither_wanted(opt.dither, report.format & SF_FORMAT_SUBMASK));
    const FrameSource source = [&reader](float *out, long n) { return reader.read(out, n); };
    const FrameSink write = [&writer](const float *in, long n) { writer.write(in, n); };
    const double ratio = report.ratio;
    const int threads = opt.threads > 0 ? opt.threads : usable_processors();
    if (report.passed_through) {
        moved.frames_in = moved.frames_out = copy_frames(channels, source, write, advance);
    } else if (opt.length == LengthChoice::kAll) {
        const StreamResult result =
            convert_stream(opt.converter, channels, ratio, threads, source, write, advance);
        moved.frames_in = result.frames_in;
        moved.frames_out = result.frames_out;
    } else {
        ExactLength exact(channels, write);
        const StreamResult result = convert_stream(
            opt.converter, channels, ratio, threads, source,
            [&exact](const float *in, long n) { exact.take(in, n); }, advance);
        moved.frames_in = result.frames_in;
        moved.frames_out = exact.finish(
            opt.ratio ? expected_frames(result.frames_in, *opt.ratio)
                      : expected_frames(result.frames_in, report.in_rate, report.out_rate));
    }
    moved.clipped = writer.clipped();
    return moved;
}

}  // namespace

JobReport run_job(const Options &opt, const Job &job, Progress &progress) {
    InputFile input(job.input, opt.raw);
    const SF_INFO &in_info = input.info();
    JobReport report;
    report.channels = in_info.channels;
    report.in_rate = rate_of(in_info);
    report.out_rate = output_rate(opt, report.in_rate);
    // A ratio asked for is the ratio converted at, to the last digit (a
    // clock's drift of a few parts per million, say), even where the label
    // can only say the nearest whole Hz.
    report.ratio = opt.ratio ? opt.ratio->value() : static_cast<double>(report.out_rate) / report.in_rate;
    const int channels = report.channels;
    report.passed_through = report.ratio == 1.0 && !opt.force_convert;

    check_output_path(job.output, input);
    const Metadata metadata = read_metadata(input.handle(), channels);
    FormatRequest request;
    request.input_format = in_info.format;
    request.asked_subtype = opt.sample_format;
    request.channels = channels;
    request.rate = report.out_rate;
    request.channel_map = !metadata.channel_map.empty();
    report.format = choose_output_format(output_type(opt, job, in_info.format), request);
    OutputFile output(job.output, report.format, channels, report.out_rate);
    const std::string lost = write_metadata(output.handle(), metadata);
    if (!lost.empty() && !opt.quiet)
        progress.message("note: " + describe_format(report.format) + " cannot hold " + lost +
                         " of " + display_name(job.input, false));

    const int in_subtype = in_info.format & SF_FORMAT_SUBMASK;
    const CopyPath path = report.passed_through
                              ? copy_path(in_subtype, report.format & SF_FORMAT_SUBMASK)
                              : CopyPath::kFloats;
    if (report.passed_through && job.note_same_rate && !opt.quiet)
        progress.message("note: " + display_name(job.input, false) + " is at " +
                         std::to_string(report.in_rate) +
                         " Hz already; its samples are copied as they are (--force-convert converts "
                         "them anyway)");

    // The input's length is known only from its header, and not always.
    const bool length_known = in_info.frames > 0 && in_info.frames < (std::int64_t{1} << 53);
    if (length_known && job.count_total)
        progress.add_total(audio_microseconds(in_info.frames, report.in_rate));
    std::int64_t reported = 0;
    const auto advance = [&](std::int64_t frames_read) {
        const std::int64_t now = audio_microseconds(frames_read, report.in_rate);
        progress.add_done(now - reported);
        reported = now;
    };

    const auto started = std::chrono::steady_clock::now();
    Transfer moved;
    try {
        moved = transfer(opt, input, output, report, path, advance);
    } catch (const WriteError &e) {
        throw Failure(output.write_failure(e.what(), e.code));
    }
    report.frames_in = moved.frames_in;
    report.frames_out = moved.frames_out;
    // A length the header did not tell counts once it is known.
    if (!length_known && job.count_total)
        progress.add_total(audio_microseconds(report.frames_in, report.in_rate));
    output.commit();
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (moved.clipped > 0)
        progress.message("warning: " + std::to_string(moved.clipped) + " sample" +
                         (moved.clipped == 1 ? "" : "s") + " clipped in " +
                         display_name(job.output, true));
    return report;
}

std::string describe_job(const Options &opt, const Job &job, const JobReport &report) {
    char line[512];
    const std::string name = job.output == "-" ? "standard output" : job.output;
    std::snprintf(line, sizeof line,
                  "%s: %d Hz -> %d Hz, %d channel%s, %lld -> %lld frames, %s, %s, %.2f s",
                  name.c_str(), report.in_rate, report.out_rate, report.channels,
                  report.channels == 1 ? "" : "s", static_cast<long long>(report.frames_in),
                  static_cast<long long>(report.frames_out),
                  report.passed_through ? "copied" : converter_display_name(opt.converter).c_str(),
                  describe_format(report.format).c_str(), report.seconds);
    return line;
}

}  // namespace resample
