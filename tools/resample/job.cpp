#include "job.h"

#include <quilvane.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "converters.h"
#include "dither_seed.h"
#include "failure.h"
#include "flac_comments.h"
#include "input_file.h"
#include "length.h"
#include "level.h"
#include "metadata.h"
#include "output_file.h"
#include "pass_through.h"
#include "premature_end.h"
#include "processors.h"
#include "sample_encoder.h"
#include "sample_io.h"
#include "sf_info.h"
#include "sndfile_io.h"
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
        // 44100 Hz at 160/147 gives exactly 48000. At 1.000003 it gives 44100.1323, labelled
        // 44100, although the conversion still runs at the ratio itself.
        const double rate = std::nearbyint(in_rate * opt.ratio->numerator / opt.ratio->denominator);
        // Negating the range test makes a NaN fail it as well. The upper bound is the largest
        // 32-bit int, which keeps both casts in range.
        if (!(rate >= 1.0 && rate <= 2147483647.0))
            throw UsageError("ratio " + std::to_string(opt.ratio->value()) +
                             " gives no valid output rate from " + std::to_string(in_rate) + " Hz");
        out_rate = static_cast<long>(rate);
    }
    // Rounding the label can push it past a limit that the ratio itself meets, so both are tested:
    // 8000 Hz at 1/256 is 31.25, labelled 31, and 31/8000 lies below 1/256.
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
        // Uses type_for_name, not type_of_path, because an unknown extension has to fall through
        // to the choices below instead of throwing.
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
    std::string non_finite_warning;
    double peak = 0.0;         // of the samples written, gain applied
    double gain_factor = 1.0;  // the gain applied, the guard's included
};

// One pass over the input through the floats: its frames converted (or
// copied at its rate), encoded beside the conversion and handed to `write`
// in order. Returns the frames in and out.
StreamResult float_pass(const Options &opt, const InputFile &input, const JobReport &report,
                        NonFiniteGuard &guard, const SampleEncoder &encoder, const EncodedSink &write,
                        const std::function<void(std::int64_t)> &advance) {
    const int channels = report.channels;
    FrameReader reader(input.handle(), input.info().format, channels, guard);
    const FrameSource source = [&reader](float *out, long n) { return reader.read(out, n); };
    const FrameStage stage = encoder.stage();
    const std::function<bool()> ready = [&encoder] { return encoder.ready(); };
    const StagedFrameSink every = [&write](const float *, long, StagedFrames *staged) {
        const auto &frames = static_cast<const EncodedFrames &>(*staged);
        SampleTally tally = frames.head;
        tally.add(frames.last);
        write(frames, 0, frames.frames, tally);
    };
    if (report.passed_through) {
        const std::int64_t frames = copy_frames(channels, source, stage, every, advance);
        return {frames, frames};
    }
    const int threads = opt.threads > 0 ? opt.threads : usable_processors();
    if (opt.length == LengthChoice::kAll)
        return convert_stream(opt.converter, channels, report.ratio, threads, source, stage, ready, every, advance);
    ExactLength exact(encoder, write);
    StreamResult result = convert_stream(
        opt.converter, channels, report.ratio, threads, source, stage, ready,
        [&exact](const float *, long, StagedFrames *staged) { exact.take(static_cast<const EncodedFrames &>(*staged)); },
        advance);
    result.frames_out = exact.finish(opt.ratio ? expected_frames(result.frames_in, *opt.ratio)
                                               : expected_frames(result.frames_in, report.in_rate,
                                                                 report.out_rate));
    return result;
}

// The gain that keeps the converted samples within what the output holds:
// a pass that only measures their peak, then the input read from its start
// again. Input that cannot be read twice is refused.
double guard_gain(const Options &opt, const InputFile &input, const JobReport &report, double factor) {
    if (input.info().seekable == 0)
        throw Failure("--guard reads the input twice, and " + display_name(input.path(), false) +
                      " cannot be read again (give it as a file)");
    NonFiniteGuard guard(display_name(input.path(), false), report.channels, opt.non_finite);
    const SampleEncoder measure(0, report.channels, 1.0, nullptr);
    SampleTally measured;
    float_pass(opt, input, report, guard, measure,
               [&measured](const EncodedFrames &, long, long, const SampleTally &tally) { measured.add(tally); },
               [](std::int64_t) {});
    if (sf_seek(input.handle(), 0, SEEK_SET) != 0)
        throw Failure("--guard cannot read " + display_name(input.path(), false) + " again: " +
                      sndfile_text(input.handle()));
    return guarded_factor(factor, measured.peak, clip_ceiling(report.format & SF_FORMAT_SUBMASK));
}

// Moves the samples from the input to the output: copied exactly, copied
// through the rounding, or converted (to the exact length or every frame),
// at the gain asked for.
Transfer transfer(const Options &opt, const InputFile &input, const OutputFile &output,
                  const JobReport &report, CopyPath path,
                  DitherSeed *dither_seed,
                  const std::function<void(std::int64_t)> &advance) {
    const int channels = report.channels;
    Transfer moved;
    NonFiniteGuard guard(display_name(input.path(), false), channels, opt.non_finite);
    if (path != CopyPath::kFloats) {
        moved.frames_in = moved.frames_out =
            copy_exactly(input.handle(), output.handle(), channels, path, guard, &moved.peak, advance);
        moved.non_finite_warning = guard.warning();
        return moved;
    }
    moved.gain_factor = gain_factor(opt.gain_db);
    if (opt.guard)
        moved.gain_factor = guard_gain(opt, input, report, moved.gain_factor);
    const SampleEncoder encoder(report.format, channels, moved.gain_factor, dither_seed);
    FrameWriter writer(output.handle(), encoder, output.synced_descriptor());
    const StreamResult result = float_pass(
        opt, input, report, guard, encoder,
        [&writer](const EncodedFrames &frames, long from, long count, const SampleTally &tally) {
            writer.write(frames, from, count, tally);
        },
        advance);
    moved.frames_in = result.frames_in;
    moved.frames_out = result.frames_out;
    moved.clipped = writer.tally().clipped;
    moved.non_finite_warning = guard.warning();
    moved.peak = writer.tally().peak;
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

    check_output_path(job.output, input, opt.force);
    const Metadata metadata = read_metadata(input.handle(), channels);
    FormatRequest request;
    request.input_format = in_info.format;
    request.asked_subtype = opt.sample_format;
    request.channels = channels;
    request.rate = report.out_rate;
    request.channel_map = !metadata.channel_map.empty();
    std::string narrowed;
    report.format = choose_output_format(output_type(opt, job, in_info.format), request, &narrowed);
    const int in_subtype = in_info.format & SF_FORMAT_SUBMASK;
    // A gain changes the samples: they go through the floats then.
    const bool level_kept = opt.gain_db == 0.0 && !opt.guard;
    const CopyPath path = report.passed_through && level_kept
                              ? copy_path(in_subtype, report.format & SF_FORMAT_SUBMASK)
                              : CopyPath::kFloats;
    // The dither's seed is the input's content, read once more for it, so
    // that no two files share noise. Where the conversion runs in pieces on
    // threads, it is found from here on, on a thread of its own, beside the
    // rest of the setting up, the reading and the converting, which do not
    // need it; else on this thread, at the first sample it dithers.
    std::optional<DitherSeed> dither_seed;
    if (path == CopyPath::kFloats && dither_wanted(opt.dither, report.format & SF_FORMAT_SUBMASK)) {
        const int threads = opt.threads > 0 ? opt.threads : usable_processors();
        const bool beside = !report.passed_through && converts_in_pieces(opt.converter, channels, threads);
        dither_seed.emplace(input.descriptor(), beside);
    }
    if (!narrowed.empty() && !opt.quiet)
        progress.message("note: " + narrowed + ": " + display_name(job.input, false) + " is written as " +
                         describe_format(report.format) + " (--format chooses another)");
    // The input's length is known only from its header, and not always.
    const bool length_known = in_info.frames > 0 && in_info.frames < (std::int64_t{1} << 53) &&
                              !length_unknown(sndfile_log(input.handle()));
    std::int64_t frames_ahead = -1;  // the output's, when known before it is written
    if (length_known && report.passed_through)
        frames_ahead = in_info.frames;
    else if (length_known && opt.length == LengthChoice::kExact)
        frames_ahead = opt.ratio ? expected_frames(in_info.frames, *opt.ratio)
                                 : expected_frames(in_info.frames, report.in_rate, report.out_rate);
    OutputFile output(job.output, report.format, channels, report.out_rate, frames_ahead);
    // Positions in samples move with the rate, as lengths do.
    const Metadata moved_metadata = at_new_rate(metadata, [&](std::int64_t at) {
        return opt.ratio ? expected_frames(at, *opt.ratio) : expected_frames(at, report.in_rate, report.out_rate);
    });
    std::string lost =
        metadata_lost(report.format, channels, report.out_rate, moved_metadata,
                      write_metadata(output.handle(), moved_metadata));
    // FLAC's comments beyond libsndfile's ten: read and written by the tool.
    std::vector<std::string> comments;
    if ((in_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        comments = flac_extra_comments(input.descriptor());
    if (!comments.empty() && !output.holds_flac_comments()) {
        lost += (lost.empty() ? "the comments " : ", the comments ") + comment_keys(comments);
        comments.clear();
    }
    if (!lost.empty() && !opt.quiet)
        progress.message("note: " + describe_format(report.format) + " cannot hold " + lost +
                         " of " + display_name(job.input, false));

    if (report.passed_through && job.note_same_rate && !opt.quiet)
        progress.message("note: " + display_name(job.input, false) + " is at " +
                         std::to_string(report.in_rate) +
                         (level_kept ? " Hz already; its samples are copied as they are"
                                     : " Hz already; its samples are copied, at the gain asked for") +
                         " (--force-convert converts them anyway)");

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
        moved = transfer(opt, input, output, report, path, dither_seed ? &*dither_seed : nullptr, advance);
    } catch (const WriteError &e) {
        throw Failure(output.write_failure(e.what(), e.code));
    }
    report.frames_in = moved.frames_in;
    report.frames_out = moved.frames_out;
    report.peak = moved.peak;
    if (opt.guard && !opt.quiet && moved.gain_factor < gain_factor(opt.gain_db)) {
        char text[160];
        std::snprintf(text, sizeof text, "note: --guard lowered the gain by %.2f dB, to %+.2f dB, for %s",
                      20.0 * std::log10(gain_factor(opt.gain_db) / moved.gain_factor),
                      20.0 * std::log10(moved.gain_factor), display_name(job.output, true).c_str());
        progress.message(text);
    }
    // Said as sox says it; the frames that were there are converted.
    const std::string cut_short =
        premature_end(in_info.format, in_info.frames, moved.frames_in, sndfile_log(input.handle()));
    if (!cut_short.empty())
        progress.message("warning: " + display_name(job.input, false) + ": premature end of file (" +
                         cut_short + ")");
    if (output.promised_frames() >= 0 && output.promised_frames() != moved.frames_out)
        progress.message("warning: the header sent into " + display_name(job.output, true) + " says " +
                         std::to_string(output.promised_frames()) + " frames, " +
                         std::to_string(moved.frames_out) + " were written");
    // A length the header did not tell counts once it is known.
    if (!length_known && job.count_total)
        progress.add_total(audio_microseconds(report.frames_in, report.in_rate));
    if (!comments.empty()) {
        // A changed level makes the ReplayGain values wrong.
        std::vector<std::string> kept;
        for (const std::string &comment : comments)
            if (moved.gain_factor == 1.0 || !is_replay_gain(comment))
                kept.push_back(comment);
        if (kept.size() < comments.size() && !opt.quiet)
            progress.message("note: the ReplayGain comments of " + display_name(job.input, false) +
                             " are left out: the gain changed the level");
        output.add_comments_on_commit(std::move(kept));
    }
    output.commit();
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!moved.non_finite_warning.empty())
        progress.message(moved.non_finite_warning);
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
                  "%s: %d Hz -> %d Hz, %d channel%s, %lld -> %lld frames, %s, %s, peak %s, %.2f s",
                  name.c_str(), report.in_rate, report.out_rate, report.channels,
                  report.channels == 1 ? "" : "s", static_cast<long long>(report.frames_in),
                  static_cast<long long>(report.frames_out),
                  report.passed_through ? "copied" : converter_display_name(opt.converter).c_str(),
                  describe_format(report.format).c_str(), describe_dbfs(report.peak).c_str(),
                  report.seconds);
    return line;
}

}  // namespace resample
