// quilvane-resample end to end: generated files in a scratch directory, the
// built tool run on them, and its output files, exit status and messages
// checked.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <quilvane.hpp>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

// ---------------------------------------------------------------------------
// Conversions: every file type and sample format named, both ways between
// the common rates, mono to several channels.

struct ConversionCase {
    // Becomes the last part of the test's name through the lambda given to the suite, so it must
    // be unique in the table and made of letters, digits and underscores only, as GoogleTest
    // requires.
    const char *name;
    // Extension without its dot. It only names the file: the type actually written comes from
    // in_format, so the two have to agree.
    const char *in_ext;
    // A whole libsndfile format word, file type and sample format together. Its sample format half
    // is also what the output is expected to have, since the cases pass no --format.
    int in_format;
    // Names the output, from which the tool picks the file type, and is also turned by major_of
    // into the type expected. A new extension here needs a line there.
    const char *out_ext;
    int in_rate, out_rate, channels;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the struct's own
// namespace. Without it a failing case would be shown as raw bytes.
void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.name; }

// Gives 0 for an extension it does not know. No libsndfile file type is 0, so a case with a
// forgotten extension fails its comparison instead of passing unnoticed.
int major_of(const std::string &ext) {
    if (ext == "wav") return SF_FORMAT_WAV;
    if (ext == "flac") return SF_FORMAT_FLAC;
    if (ext == "aiff") return SF_FORMAT_AIFF;
    if (ext == "caf") return SF_FORMAT_CAF;
    return 0;
}

// WithParamInterface rather than TestWithParam, because CliTest already derives from
// ::testing::Test and a second copy of that base would make the fixture ambiguous.
class Conversion : public CliTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, KeepsChannelsAndFormatAtTheNewRate) {
    const ConversionCase &c = GetParam();
    const std::string in = std::string("in.") + c.in_ext, out = std::string("out.") + c.out_ext;
    // One and a half seconds of input, for instance 66150 frames at 44100 Hz. The rates in the
    // table are even, so the halving is exact.
    const long in_frames = c.in_rate * 3 / 2;
    write_tones(path(in), c.in_format, c.in_rate, c.channels, in_frames);

    // Neither -q nor --format is passed: the empty stderr checked below must be the tool's default
    // behaviour, and the sample format must be carried over without being asked for.
    const RunResult r = run({in, out, "--rate", std::to_string(c.out_rate), "--converter", "linear"});
    // An ASSERT, because the checks further down read the output file and would only add noise if
    // the run had failed.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar and no warning when stderr is not a terminal";
    EXPECT_EQ(count_lines(r.out), 1) << r.out;

    const Audio audio = read_audio(path(out));
    EXPECT_EQ(rate_of(audio.info), c.out_rate);
    EXPECT_EQ(audio.info.channels, c.channels);
    // WAV output with float samples or more than two channels has the
    // extensible header.
    const int major = audio.info.format & SF_FORMAT_TYPEMASK;
    // Folds the extensible header into plain WAV before comparing, so a case need not say which of
    // the two headers its sample format and channel count lead to.
    EXPECT_EQ(major == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : major, major_of(c.out_ext));
    EXPECT_EQ(audio.info.format & SF_FORMAT_SUBMASK, c.in_format & SF_FORMAT_SUBMASK)
        << "the input's sample format is kept";
    // The length scales with the rates: 66150 frames from 44100 to 48000 Hz become 72000. The
    // tolerance of two frames leaves room for rounding at the end of the stream, but not for a
    // lost or repeated block.
    const double expected = static_cast<double>(in_frames) * c.out_rate / c.in_rate;
    EXPECT_NEAR(static_cast<double>(audio.info.frames), expected, 2.0);
    // Each channel still carries its own tone, continuous across the
    // blocks the tool cuts the stream into.
    const std::vector<double> snrs = channel_snrs(audio);
    // A swapped channel would carry another channel's tone and so score far below the limit, as
    // would a click where two blocks meet.
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_GT(snrs[static_cast<size_t>(ch)], 45.0) << "channel " << ch;
    // Input and output differ in their first part, so the set has two names even when both
    // extensions are the same. Anything the tool left behind would be a third.
    EXPECT_EQ(listing(), (std::set<std::string>{in, out})) << "no temporary file left";
}

// The last three cases change the file type as well as the rate. Each keeps a sample format that
// its output type can hold, such as 24-bit PCM from FLAC to AIFF; one that the output cannot hold
// would fail the check that the format is kept and belongs in a test of its own.
INSTANTIATE_TEST_SUITE_P(
    FilesAndRates, Conversion,
    ::testing::Values(
        ConversionCase{"wav16_44100_48000_stereo", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav", 44100, 48000, 2},
        ConversionCase{"wav16_48000_44100_mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav", 48000, 44100, 1},
        ConversionCase{"wav24_96000_44100_stereo", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "wav", 96000, 44100, 2},
        ConversionCase{"wav32_44100_96000_mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "wav", 44100, 96000, 1},
        ConversionCase{"wavfloat_44100_48000_6ch", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "wav", 44100, 48000, 6},
        ConversionCase{"flac16_48000_44100_stereo", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac", 48000, 44100, 2},
        ConversionCase{"flac24_44100_48000_3ch", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", 44100, 48000, 3},
        ConversionCase{"flac24_96000_44100_mono", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "flac", 96000, 44100, 1},
        ConversionCase{"aiff16_44100_48000_stereo", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff", 44100, 48000, 2},
        ConversionCase{"aiff24_44100_96000_stereo", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "aiff", 44100, 96000, 2},
        ConversionCase{"aiff32_48000_44100_mono", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, "aiff", 48000, 44100, 1},
        ConversionCase{"aifffloat_96000_44100_stereo", "aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "aiff", 96000, 44100, 2},
        ConversionCase{"wav16_to_flac_44100_48000", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "flac", 44100, 48000, 2},
        ConversionCase{"flac24_to_aiff_48000_44100", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "aiff", 48000, 44100, 2},
        ConversionCase{"wavfloat_to_caf_44100_96000", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "caf", 44100, 96000, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Half of 44100 is exactly 22050 and 0.5 is exact in binary, so both runs convert at the same
// ratio and their samples can be compared for equality. Float files keep integer rounding out of
// that comparison.
TEST_F(CliTest, RatioGivesTheRoundedRateAndTheSameStreamAsThatRate) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 20000);
    ASSERT_EQ(run({"in.wav", "by_ratio.wav", "--ratio", "0.5", "-c", "3"}).status, 0);
    ASSERT_EQ(run({"in.wav", "by_rate.wav", "--rate", "22050", "-c", "3"}).status, 0);
    const Audio by_ratio = read_audio(path("by_ratio.wav"));
    EXPECT_EQ(rate_of(by_ratio.info), 22050);
    EXPECT_EQ(by_ratio.samples, read_audio(path("by_rate.wav")).samples);
}

// A ratio that no pair of whole rates gives (a clock's drift) is converted
// at exactly that ratio; only the label is the nearest whole Hz.
TEST_F(CliTest, RatioIsConvertedAtExactlyTheRatio) {
    // One second of input makes the drift visible in the length, and leaves frame 30000 well
    // inside the stream, away from both ends.
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 44100);
    ASSERT_EQ(run({"in.wav", "drift.wav", "--ratio", "1.000012", "-c", "linear", "-q"}).status, 0);
    ASSERT_EQ(run({"in.wav", "label.wav", "--rate", "44101", "-c", "linear", "-q"}).status, 0);
    const Audio drift = read_audio(path("drift.wav"));
    EXPECT_EQ(rate_of(drift.info), 44101);
    EXPECT_EQ(drift.info.frames, 44101);  // round(44100 x 1.000012) = 44101 (44100.53)
    // The label's own ratio is 44101 / 44100, about 1.0000227. At frame 30000 it would read from
    // input position 29999.32 instead of 29999.64, so a tool that converted at the rounded rate
    // would give the same samples as label.wav and fail here.
    EXPECT_NE(drift.samples, read_audio(path("label.wav")).samples);
    // Frame 30000 lies at input position 30000 / 1.000012 = 29999.64: the
    // linear converter, a frame behind, interpolates there between input
    // frames 29998 and 29999.
    const Audio in = read_audio(path("in.wav"));
    // The position less the converter's one frame of delay, measured from frame 29998: 29999.64 -
    // 1 - 29998 gives about 0.64. So the expected value lies 64% of the way from frame 29998 to
    // frame 29999.
    const double f = 30000.0 / 1.000012 - 1.0 - 29998.0;
    const double want = in.samples[29998] + f * (in.samples[29999] - in.samples[29998]);
    EXPECT_NEAR(drift.samples[30000], want, 1e-6);
}

// The spellings of a rate and a ratio that people type give the same file
// as the plain one.
TEST_F(CliTest, RateAndRatioSpellings) {
    // A tenth of a second is enough, since the tool runs once for each spelling. Comparing
    // integers for equality also relies on repeated runs writing identical samples.
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1, 4410);
    ASSERT_EQ(run({"in.wav", "plain.wav", "--rate", "48000", "-c", "linear", "-q"}).status, 0);
    const std::vector<int> plain = read_ints(path("plain.wav"));
    // 160/147 is 48000/44100 in lowest terms: 44100 / 147 = 300, and 300 x 160 = 48000. The last
    // form repeats -c, which the loop has already given, so it also needs a repeated option to be
    // accepted.
    const std::vector<std::vector<std::string>> forms = {
        {"-r48000"}, {"--rate=48000"}, {"-r", "48000.0"}, {"--rate", "48k"},
        {"--ratio", "160/147"}, {"--ratio=160/147"}, {"-c", "linear", "-r", "48.0k"},
    };
    for (const auto &form : forms) {
        // The options follow the two file names here, so this depends on the tool taking them in
        // that order too.
        std::vector<std::string> args = {"in.wav", "out.wav", "-c", "linear", "-q"};
        args.insert(args.end(), form.begin(), form.end());
        const RunResult r = run(args);
        // Every form writes the same out.wav. Going on after a failed run would compare the file
        // left by the form before it.
        ASSERT_EQ(r.status, 0) << form[0] << ": " << r.err;
        EXPECT_EQ(rate_of(read_audio(path("out.wav")).info), 48000) << form[0];
        EXPECT_EQ(read_ints(path("out.wav")), plain) << form[0];
    }
    // Down to 22050 Hz by a fraction, then back up. 44.1k has to come out as exactly 44100,
    // because a rate that is not a whole number of Hz is refused.
    ASSERT_EQ(run({"in.wav", "half.wav", "--ratio", "1/2", "-c", "zoh", "-q"}).status, 0);
    EXPECT_EQ(rate_of(read_audio(path("half.wav")).info), 22050);
    ASSERT_EQ(run({"half.wav", "back.wav", "-r44.1k", "-c", "zoh", "-q"}).status, 0);
    EXPECT_EQ(rate_of(read_audio(path("back.wav")).info), 44100);
}

// Every converter id is reachable by number and by every name of the C++
// layer's table ("best", "sinc-best", "hold", ...), and they all give the
// same file; the output carries the tones.
TEST_F(CliTest, EveryConverterByNumberAndByName) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 24000);
    // Writes n0.wav, n1.wav and so on, one per id, as references for the loop over the names. It
    // takes the ids to run from 0 without gaps, as many as the table has names.
    for (int id = 0; id < static_cast<int>(quilvane::converter_names.size()); ++id) {
        // append, not "n" + ...: GCC 12 warns falsely (-Wrestrict) on that form
        const std::string by_number = std::string("n").append(std::to_string(id)).append(".wav");
        ASSERT_EQ(run({"in.wav", by_number, "--rate", "44100", "--converter", std::to_string(id)}).status, 0);
    }
    // Several aliases may lead to one id; each output is compared with the numbered file of its
    // alias.type, so an alias tied to the wrong converter shows as different samples.
    for (const quilvane::converter_alias &alias : quilvane::converter_aliases) {
        const std::string name(alias.name);
        SCOPED_TRACE(name);
        const std::string by_name = "name-" + name + ".wav";
        const RunResult r = run({"in.wav", by_name, "--rate", "44100", "--converter", name});
        ASSERT_EQ(r.status, 0) << r.err;
        // The same stream and format; not the same bytes, since the float
        // formats' PEAK chunk carries the time of writing, in seconds.
        const Audio audio = read_audio(path(by_name));
        const Audio numbered =
            read_audio(path(std::string("n").append(std::to_string(static_cast<int>(alias.type))).append(".wav")));
        EXPECT_EQ(numbered.info.format, audio.info.format);
        EXPECT_EQ(rate_of(numbered.info), rate_of(audio.info));
        EXPECT_EQ(numbered.info.channels, audio.info.channels);
        // The sizes must be known equal first, as the comparison below reads audio.samples.size()
        // floats from both buffers.
        ASSERT_EQ(numbered.samples.size(), audio.samples.size());
        // Compares bit patterns, which is stricter than comparing values: 0.0 and -0.0 would count
        // as different.
        EXPECT_EQ(0, std::memcmp(numbered.samples.data(), audio.samples.data(),
                                 audio.samples.size() * sizeof(float)));
        // The limit is lower than the 45 dB asked of the linear converter elsewhere, because this
        // loop also covers the sample-and-hold converter, which is much cruder.
        for (double snr : channel_snrs(audio))
            EXPECT_GT(snr, 20.0);
    }
}

TEST_F(CliTest, FormatAskedForReplacesTheInputs) {
    write_tones(path("in16.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 10000);
    write_tones(path("infloat.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 10000);
    // One integer and one float input, so that widening and narrowing are both covered, some of it
    // across file types. The "keep" row asks by name for what leaving --format out gives.
    const struct {
        const char *in, *out, *format;
        int subtype;
    } cases[] = {
        {"in16.wav", "f.wav", "float", SF_FORMAT_FLOAT},
        {"in16.wav", "d.wav", "double", SF_FORMAT_DOUBLE},
        {"infloat.wav", "p24.flac", "pcm24", SF_FORMAT_PCM_24},
        {"infloat.wav", "p16.aiff", "pcm16", SF_FORMAT_PCM_16},
        {"infloat.wav", "p32.wav", "pcm32", SF_FORMAT_PCM_32},
        {"in16.wav", "keep.wav", "keep", SF_FORMAT_PCM_16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        const RunResult r = run({c.in, c.out, "--rate", "48000", "-c", "linear", "--format", c.format});
        ASSERT_EQ(r.status, 0) << r.err;
        const Audio audio = read_audio(path(c.out));
        // Only the sample format is compared. The type bits may name either WAV header, depending
        // on the samples.
        EXPECT_EQ(audio.info.format & SF_FORMAT_SUBMASK, c.subtype);
        for (double snr : channel_snrs(audio))
            EXPECT_GT(snr, 45.0);
    }
}

// Float and 32-bit samples into FLAC, which holds neither: 24-bit samples,
// the same as -f pcm24 gives, with a note saying so.
TEST_F(CliTest, FloatIntoFlacIsWrittenAs24Bit) {
    // The member samples holds the words the tool uses for the input's sample format in its note,
    // not audio data.
    const struct {
        const char *in;
        int format;
        const char *samples;
    } cases[] = {
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float"},
        {"double.caf", SF_FORMAT_CAF | SF_FORMAT_DOUBLE, "64-bit float"},
        {"int32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "32-bit PCM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        write_tones(path(c.in), c.format, 44100, 2, 10000);
        const RunResult r = run({c.in, "out.flac", "-r", "48000"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The whole of stderr is compared, so the note must be the only thing there, with its line
        // end. Changing its wording in the tool means changing it here.
        EXPECT_EQ(r.err, std::string("quilvane-resample: note: FLAC holds no ") + c.samples + " samples: '" +
                             c.in + "' is written as FLAC, 24-bit PCM (--format chooses another)\n");
        // No converter is named in either run, so both use the default one and any difference
        // could come only from the choice of sample format.
        ASSERT_EQ(run({c.in, "asked.flac", "-r", "48000", "-q", "-f", "pcm24"}).status, 0);
        EXPECT_EQ(read_ints(path("out.flac")), read_ints(path("asked.flac")));
        EXPECT_EQ(read_audio(path("out.flac")).info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        // With -q the note goes away but the 24-bit choice is still made. The clipping test shows
        // the other side: the count of clipped samples is printed even with -q.
        const RunResult quiet = run({c.in, "out.flac", "-r", "48000", "-q"});
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
    }
}

// Lossy types take their own encoding; an encoded input keeps it only in its
// own type and is otherwise written as exactly as the output type allows.
TEST_F(CliTest, EncodedFormatsChooseTheirSamples) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 24000);
    const struct {
        const char *in, *out;
        int format;
    } cases[] = {
        {"in.wav", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"a.ogg", "b.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"a.ogg", "c.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        {"a.ogg", "d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"in.wav", "e.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    // The order of the rows matters: the first run makes a.ogg, which the next three take as
    // input. The ASSERT on the status stops the loop before a later row could miss it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        const RunResult r = run({c.in, c.out, "--rate", "48000", "-c", "linear"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Audio audio = read_audio(path(c.out));
        // Masks away the byte order bits but compares the file type exactly, so c.wav must have
        // the extensible header; the conversion cases accept either.
        EXPECT_EQ(audio.info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format);
        EXPECT_EQ(audio.info.channels, 2);
    }
    // Opus holds a few rates only.
    const RunResult r = run({"in.wav", "f.opus", "--rate", "44100", "-c", "linear"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.err), 1);
    EXPECT_FALSE(fs::exists(path("f.opus")));
}

TEST_F(CliTest, QuietPrintsNothing) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 5000);
    // The run on a terminal is the telling one, as a redirected stderr gets no progress bar even
    // without --quiet.
    for (bool terminal : {false, true}) {
        const RunResult r = run({"in.wav", "out.wav", "--rate", "48000", "-c", "linear", "--quiet"}, terminal);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "") << (terminal ? "on a terminal" : "redirected");
    }
}

// The bar goes to stderr when it is a terminal (and only then: the
// conversion cases check that a redirected stderr stays empty), and the line
// is cleared at the end.
TEST_F(CliTest, ProgressBarOnATerminal) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100);
    // Only stderr goes to the pseudo-terminal. The summary line on stdout is captured apart from
    // it and can be counted below without the bar mixed in.
    const RunResult r = run({"in.wav", "out.wav", "--rate", "48000", "-c", "linear"}, true);
    EXPECT_EQ(r.status, 0);
    // The bar is redrawn in place by going back to the start of the line, hence a carriage return
    // before its bracket. Ending on a carriage return leaves the cursor where the next output will
    // overwrite the cleared line.
    EXPECT_NE(r.err.find("\r["), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("%"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\r') << "the bar's line is cleared";
    EXPECT_EQ(count_lines(r.out), 1);
}

// ---------------------------------------------------------------------------
// Clipping: at the input's own rate every sample passes through unchanged
// (-q keeps the note saying so off stderr), so the count of out-of-range
// samples is known exactly.

TEST_F(CliTest, IntegerOutputClipsAndCountsTheClippedSamples) {
    // A quiet level of 0.25 everywhere, then ten samples above full scale at 600, 620, up to 780
    // and seven below it at 1200, 1220, up to 1320. The positions do not overlap, so exactly 17
    // samples are out of range.
    std::vector<float> mono(2000, 0.25f);
    for (int i = 0; i < 10; ++i)
        mono[static_cast<size_t>(600 + 20 * i)] = 1.5f;
    for (int i = 0; i < 7; ++i)
        mono[static_cast<size_t>(1200 + 20 * i)] = -2.0f;
    mono[1500] = 0.99f;   // in range for every width
    mono[1501] = -1.0f;   // exactly full scale: not clipped
    // The input has to be a float file, since an integer one could not hold 1.5 or -2.0.
    write_samples(path("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, mono);
    const struct {
        const char *format;
        int bits;
    } cases[] = {{"pcm16", 16}, {"pcm24", 24}, {"pcm32", 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = std::string(c.format) + ".wav";
        // Without dither a clipped sample lands exactly on the largest or smallest value, which
        // the counts below depend on.
        const RunResult r =
            run({"loud.wav", out, "--rate", "44100", "-q", "-f", c.format, "--dither", "none"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("17 samples clipped"), std::string::npos) << r.err;
        EXPECT_EQ(count_lines(r.err), 1) << r.err;
        // libsndfile hands every width over in the top bits of an int.
        const int shift = 32 - c.bits;
        // For 16 bits the shift is 16 and top is 32767 x 65536 = 2147418112; for 32 bits the shift
        // is 0 and top is 2147483647. The bottom is -2147483648 at every width. The sums are done
        // in long long because 1 shifted by 31 does not fit an int.
        const long long top = ((1LL << (c.bits - 1)) - 1) << shift;
        const long long bottom = -(1LL << (c.bits - 1)) << shift;
        int at_top = 0, at_bottom = 0;
        for (int v : read_ints(path(out))) {
            at_top += v == top ? 1 : 0;
            at_bottom += v == bottom ? 1 : 0;
        }
        EXPECT_EQ(at_top, 10);
        EXPECT_EQ(at_bottom, 7 + 1);  // the clipped ones and the exact -1.0
    }
    // Dither moves samples at full scale, but the count is of the signal's
    // own overs.
    const RunResult dithered = run({"loud.wav", "d16.wav", "--rate", "44100", "-q", "-f", "pcm16"});
    ASSERT_EQ(dithered.status, 0) << dithered.err;
    EXPECT_NE(dithered.err.find("17 samples clipped"), std::string::npos) << dithered.err;
    // Float output holds the values as they are: nothing clipped.
    const RunResult r = run({"loud.wav", "float.wav", "--rate", "44100", "-q"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const Audio audio = read_audio(path("float.wav"));
    int loud = 0;
    // Exact comparison is sound here: 1.5 and -2.0 have exact binary forms and the samples pass
    // through unchanged.
    for (float v : audio.samples)
        loud += v == 1.5f || v == -2.0f ? 1 : 0;
    EXPECT_EQ(loud, 17);
}

// ---------------------------------------------------------------------------
// Failures: one line on stderr, a non-zero status, nothing new in the
// directory and the input untouched.

struct ErrorCase {
    const char *name;
    std::vector<std::string> args;
    // In the table, 2 goes with a command line refused as such, for example an unknown option or a
    // rate of 0, and 1 with trouble over the files, for example a missing input.
    int status;
    // Looked for anywhere in the message, so a case pins down only the words that tell its cause
    // and the rest can be reworded.
    const char *message_part;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

class Failure : public CliTest, public ::testing::WithParamInterface<ErrorCase> {};

// Each case gets the same full set of files, though it uses only one or two, so that one body
// serves the whole table. A file added here must not take a name that a case expects to be
// missing, such as none.wav or out.wav.
TEST_P(Failure, OneLineNonZeroStatusAndNoOutput) {
    const ErrorCase &c = GetParam();
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 5000);
    write_tones(path("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 5000);
    { std::ofstream(path("text.wav")) << "not audio\n"; }
    { std::ofstream(path("take.RAW")) << std::string(400, '\x01'); }
    // One case needs more channels than the sinc converters take; 500 frames keep so wide a file
    // small.
    write_tones(path("wide.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 129, 500);
    // Serves as a directory given for input, as one given for output, and as a step in the path
    // ./subdir/../in.wav, which resolves only while it exists.
    fs::create_directory(path("subdir"));
    // A hard link is the same file under an equal claim to its name, so neither comparing path
    // strings nor resolving symbolic links would reveal that it is the input. The two symbolic
    // links below differ in having a relative and an absolute target.
    fs::create_hard_link(path("in.wav"), path("hard.wav"));
    fs::create_symlink("in.wav", path("sym.wav"));
    fs::create_symlink(dir_ / "in.wav", path("abs.wav"));
    const std::string before = slurp(path("in.wav"));
    // Taken after all the files are made and before the run, so that equality afterwards means no
    // name was added and none removed.
    const std::set<std::string> files = listing();

    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    // rfind with position 0 can match only at the very start, so this tests for the prefix without
    // searching the rest of the message.
    EXPECT_EQ(r.err.rfind("quilvane-resample: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(), files) << "no output and no temporary file";
    // For the cases where the output is the input under another name, this shows that nothing was
    // written through the link.
    EXPECT_EQ(slurp(path("in.wav")), before);
    // The set of names alone would not show a directory replaced by a file of the same name, nor a
    // file left inside it.
    EXPECT_TRUE(fs::is_directory(path("subdir")));
    EXPECT_TRUE(fs::is_empty(path("subdir")));
}

// Some numbers follow from in.wav's 44100 Hz: 256 times that is 11289600, so 11289601 is just too
// high, and a 256th is about 172.27, so 172 is just too low. Changing the input's rate means
// working these out again.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failure,
    ::testing::Values(
        ErrorCase{"missing_input", {"none.wav", "out.wav", "--rate", "48000"}, 1, "No such file"},
        ErrorCase{"input_not_audio", {"text.wav", "out.wav", "--rate", "48000"}, 1, "cannot read 'text.wav'"},
        ErrorCase{"raw_file_undescribed", {"take.RAW", "out.wav", "--rate", "48000"}, 1, "without a header need --in-rate, --channels and --encoding"},
        ErrorCase{"input_is_directory", {"subdir", "out.wav", "--rate", "48000"}, 1, "directory"},
        ErrorCase{"rate_zero", {"in.wav", "out.wav", "--rate", "0"}, 2, "rate"},
        ErrorCase{"rate_negative", {"in.wav", "out.wav", "--rate", "-44100"}, 2, "rate"},
        ErrorCase{"rate_not_a_number", {"in.wav", "out.wav", "--rate", "48kHz"}, 2, "bad rate"},
        ErrorCase{"rate_not_whole", {"in.wav", "out.wav", "-r48000.5"}, 2, "whole number of Hz"},
        ErrorCase{"rate_value_missing", {"in.wav", "out.wav", "-r"}, 2, "needs a value"},
        ErrorCase{"rate_value_empty", {"in.wav", "out.wav", "--rate="}, 2, "bad rate"},
        ErrorCase{"ratio_over_zero", {"in.wav", "out.wav", "--ratio=1/0"}, 2, "ratio"},
        ErrorCase{"ratio_three_parts", {"in.wav", "out.wav", "--ratio", "1/2/3"}, 2, "bad ratio"},
        ErrorCase{"flag_given_a_value", {"in.wav", "out.wav", "-r48000", "--quiet=yes"}, 2, "takes no value"},
        ErrorCase{"unknown_short_option", {"in.wav", "out.wav", "-r48000", "-x"}, 2, "unknown option '-x'"},
        ErrorCase{"rate_beyond_256_times", {"in.wav", "out.wav", "--rate", "11289601"}, 2, "[1/256, 256]"},
        ErrorCase{"rate_below_1_256th", {"in.wav", "out.wav", "--rate", "172"}, 2, "[1/256, 256]"},
        ErrorCase{"ratio_too_high", {"in.wav", "out.wav", "--ratio", "256.5"}, 2, "ratio"},
        ErrorCase{"ratio_zero", {"in.wav", "out.wav", "--ratio", "0"}, 2, "ratio"},
        ErrorCase{"ratio_nan", {"in.wav", "out.wav", "--ratio", "nan"}, 2, "ratio"},
        ErrorCase{"rate_and_ratio", {"in.wav", "out.wav", "--rate", "48000", "--ratio", "2"}, 2, "not both"},
        ErrorCase{"no_rate", {"in.wav", "out.wav"}, 2, "--rate"},
        ErrorCase{"converter_number_out_of_range", {"in.wav", "out.wav", "--rate", "48000", "-c", "5"}, 2, "unknown converter"},
        ErrorCase{"converter_negative", {"in.wav", "out.wav", "--rate", "48000", "-c", "-1"}, 2, "unknown converter"},
        ErrorCase{"converter_unknown_name", {"in.wav", "out.wav", "--rate", "48000", "-c", "sinc"}, 2, "unknown converter"},
        ErrorCase{"too_many_channels_for_sinc", {"wide.wav", "out.wav", "--rate", "48000", "-c", "best"}, 1, "cannot take 129 channels"},
        ErrorCase{"unknown_option", {"in.wav", "out.wav", "--rate", "48000", "--loud"}, 2, "unknown option"},
        ErrorCase{"dither_unknown", {"in.wav", "out.wav", "--rate", "48000", "--dither", "shaped"}, 2, "unknown dither 'shaped'"},
        ErrorCase{"raw_input_half_described", {"in.wav", "out.wav", "-r48000", "--in-rate", "8000", "--encoding", "s16"}, 2, "--in-rate, --channels and --encoding"},
        ErrorCase{"raw_stdin_undescribed", {"-t", "raw", "-", "out.wav", "-r48000"}, 2, "raw standard input needs"},
        ErrorCase{"raw_channels_zero", {"-", "out.wav", "-r48000", "--in-rate", "8000", "--channels", "0", "--encoding", "s16"}, 2, "channel count"},
        ErrorCase{"raw_encoding_unknown", {"-", "out.wav", "-r48000", "--in-rate", "8000", "--channels", "1", "--encoding", "s12"}, 2, "sample format 's12'"},
        ErrorCase{"type_unknown", {"in.wav", "-", "-r48000", "-t", "mp9"}, 2, "unknown file type 'mp9'"},
        ErrorCase{"stdin_empty", {"-", "out.wav", "-r48000"}, 1, "cannot read standard input"},
        ErrorCase{"bad_format", {"in.wav", "out.wav", "--rate", "48000", "-f", "pcm12"}, 2, "sample format"},
        ErrorCase{"output_directory_missing", {"in.wav", "nowhere/out.wav", "--rate", "48000"}, 1, "cannot write"},
        ErrorCase{"output_under_a_file", {"in.wav", "in.wav/out.wav", "--rate", "48000"}, 1, "cannot write"},
        ErrorCase{"output_is_a_directory", {"in.wav", "subdir", "--rate", "48000"}, 1, "directory"},
        ErrorCase{"output_type_unknown", {"in.wav", "out.xyz", "--rate", "48000"}, 1, ".xyz"},
        ErrorCase{"output_without_extension", {"in.wav", "out", "--rate", "48000"}, 1, "extension"},
        ErrorCase{"double_into_flac", {"in.wav", "out.flac", "--rate", "48000", "-f", "double"}, 1, "FLAC"},
        ErrorCase{"output_is_input", {"in.wav", "in.wav", "--rate", "48000"}, 1, "is the input"},
        ErrorCase{"output_is_input_by_other_path", {"in.wav", "./subdir/../in.wav", "--rate", "48000"}, 1, "is the input"},
        ErrorCase{"output_is_hard_link_to_input", {"in.wav", "hard.wav", "--rate", "48000"}, 1, "is the input"},
        ErrorCase{"output_is_symlink_to_input", {"in.wav", "sym.wav", "--rate", "48000"}, 1, "is the input"},
        ErrorCase{"input_is_symlink_output_its_target", {"abs.wav", "in.wav", "--rate", "48000"}, 1, "is the input"}),
    [](const auto &info) { return std::string(info.param.name); });

// Without root's privileges an unwritable directory refuses the temporary
// file; root writes anyway, so the case runs as an ordinary user.
TEST_F(CliTest, UnwritableDirectoryLeavesNothing) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1000);
    fs::create_directory(path("ro"));
    // Reading and entering stay allowed for the owner and for others, so the ordinary user can
    // reach the directory and is stopped only at creating a file in it.
    fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const RunResult r = run_unprivileged({"in.wav", "ro/out.wav", "--rate", "48000"});
    // Gives the owner write permission back before any check, so that a file left inside by a
    // failed run could still be removed with the scratch directory.
    fs::permissions(path("ro"), fs::perms::owner_all);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'ro/out.wav'"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(path("ro")));
}

// An existing output that is not the input is replaced whole.
TEST_F(CliTest, ReplacesAnExistingOutput) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 3000);
    { std::ofstream(path("out.wav")) << "old contents\n"; }
    ASSERT_EQ(run({"in.wav", "out.wav", "--rate", "48000", "-c", "zoh", "-q"}).status, 0);
    // The old contents were plain text, so being readable as audio at 48000 Hz shows that the new
    // file took their place and was not added after them.
    EXPECT_EQ(rate_of(read_audio(path("out.wav")).info), 48000);
    EXPECT_EQ(listing(), (std::set<std::string>{"in.wav", "out.wav"}));
}

// ---------------------------------------------------------------------------
// The demo: a row for every converter, also when run without arguments.

TEST_F(CliTest, DemoShowsEveryConverter) {
    // The second list is empty, which runs the tool with no arguments at all; both must print the
    // same kind of table.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--demo"}, std::vector<std::string>{}}) {
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::istringstream lines(r.out);
        std::string line;
        int rows = 0;
        while (std::getline(lines, line)) {
            // A row is a line that starts with the next id expected and a space. Headings and
            // other lines are passed over, and a row missing or out of order stops the count,
            // since the rows after it no longer match. One digit is enough for up to ten
            // converters.
            if (line.size() > 2 && line[0] == static_cast<char>('0' + rows) && line[1] == ' ') {
                EXPECT_NE(line.find(" dB"), std::string::npos) << line;
                ++rows;
            }
        }
        // Five rows are ids 0 to 4, in step with the failure case where converter 5 is unknown.
        EXPECT_EQ(rows, 5) << r.out;
    }
}

}  // namespace
