// What the tool keeps besides the samples: string tags, the speaker
// position of each channel, and the WAV header readers expect.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

using Tags = std::map<int, std::string>;

// A short tone per channel, with tags and (when given) a channel map.
void write_tagged(const fs::path &file, int format, int channels, const Tags &tags,
                  std::vector<int> map = {}) {
    SF_INFO info = info_for(format, channels, 44100);
    SNDFILE *sf = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    if (!map.empty()) {
        ASSERT_EQ(sf_command(sf, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                             static_cast<int>(map.size() * sizeof(int))),
                  SF_TRUE);
    }
    for (const auto &[id, text] : tags)
        ASSERT_EQ(sf_set_string(sf, id, text.c_str()), 0);
    std::vector<float> data(static_cast<size_t>(4410 * channels), 0.25f);
    ASSERT_EQ(sf_writef_float(sf, data.data(), 4410), 4410);
    sf_close(sf);
}

Tags read_tags(const fs::path &file) {
    Tags tags;
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return tags;
    }
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (const char *text = sf_get_string(sf, id); text != nullptr && id != SF_STR_SOFTWARE)
            tags[id] = text;
    sf_close(sf);
    return tags;
}

std::vector<int> read_channel_map(const fs::path &file) {
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return {};
    }
    std::vector<int> map(static_cast<size_t>(info.channels));
    if (sf_command(sf, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
        map.clear();
    sf_close(sf);
    return map;
}

// The fields of a WAV file's fmt chunk that say which header it has.
struct WavFormat {
    unsigned tag = 0;             // 1 PCM, 3 float, 0xFFFE extensible
    std::uint32_t mask = 0;       // extensible: the speaker mask
    unsigned subformat = 0;       // extensible: the first two bytes of the GUID
};

WavFormat read_wav_format(const fs::path &file) {
    const std::string bytes = slurp(file);
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto u32 = [&](size_t at) { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
    WavFormat format;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        if (bytes.compare(at, 4, "fmt ") != 0)
            continue;
        format.tag = u16(at + 8);
        if (format.tag == 0xFFFE) {
            format.mask = u32(at + 8 + 20);
            format.subformat = u16(at + 8 + 24);
        }
        break;
    }
    return format;
}

const Tags kTags = {
    {SF_STR_TITLE, "A title"},     {SF_STR_ARTIST, "An artist"}, {SF_STR_ALBUM, "An album"},
    {SF_STR_COMMENT, "Comment"},   {SF_STR_DATE, "2024-05-01"},  {SF_STR_GENRE, "Speech"},
    {SF_STR_TRACKNUMBER, "7"},     {SF_STR_COPYRIGHT, "(c) someone"},
};

// Every tag of a FLAC file reaches a FLAC, Ogg and CAF output; WAV keeps all
// of them too but for the license, which these tags do not use.
TEST_F(CliTest, StringTagsAreCopied) {
    write_tagged(path("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, kTags);
    ASSERT_EQ(read_tags(path("in.flac")), kTags);
    for (const char *out : {"out.flac", "out.wav", "out.caf", "out.ogg"}) {
        SCOPED_TRACE(out);
        const RunResult r = run({"in.flac", out, "-r", "48000", "-c", "linear", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_tags(path(out)), kTags);
    }
}

// A speaker layout comes through as it was: in WAV one that is not the
// default for six channels (side, not back, surrounds), in CAF and AIFF the
// 5.1 layout their channel layout tags name. FLAC has no place for one, and
// the tool says so.
TEST_F(CliTest, ChannelMapIsKept) {
    const std::vector<int> side = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,
                                   SF_CHANNEL_MAP_CENTER,    SF_CHANNEL_MAP_LFE,
                                   SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    const std::vector<int> back = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,
                                   SF_CHANNEL_MAP_CENTER,    SF_CHANNEL_MAP_LFE,
                                   SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
    write_tagged(path("side.wav"), SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, {}, side);
    write_tagged(path("back.wav"), SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, {}, back);
    ASSERT_EQ(read_wav_format(path("side.wav")).mask, 0x60Fu);
    const struct {
        const char *in, *out;
        const std::vector<int> &map;
    } cases[] = {
        {"side.wav", "side-out.wav", side}, {"back.wav", "back-out.caf", back},
        {"back-out.caf", "back-out.wav", back}, {"back.wav", "back-out.aiff", back},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        const RunResult r = run({c.in, c.out, "-r", "48000", "-c", "linear", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_channel_map(path(c.out)), c.map);
    }
    EXPECT_EQ(read_wav_format(path("side-out.wav")).tag, 0xFFFEu);
    EXPECT_EQ(read_wav_format(path("side-out.wav")).mask, 0x60Fu);
    EXPECT_EQ(read_wav_format(path("back-out.wav")).mask, 0x3Fu);

    const RunResult r = run({"side.wav", "out.flac", "-r", "48000", "-c", "linear"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: FLAC"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the channel map"), std::string::npos) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
}

// CAF's and AIFF's channel layouts, as libsndfile writes them, name only
// some speaker sets: 5.1 with side surrounds, 7.1 and a top speaker have
// none there, and the note says the map is not kept (it is not).
TEST_F(CliTest, LayoutsCafAndAiffCannotNameAreSaidToBeLost) {
    using M = std::vector<int>;
    const M side = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                    SF_CHANNEL_MAP_LFE,  SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    const M seven = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,      SF_CHANNEL_MAP_CENTER,
                     SF_CHANNEL_MAP_LFE,       SF_CHANNEL_MAP_REAR_LEFT,  SF_CHANNEL_MAP_REAR_RIGHT,
                     SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
    const M top = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_TOP_CENTER};
    const M quad = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
                    SF_CHANNEL_MAP_REAR_RIGHT};
    const struct {
        const char *name;
        const M &map;
        bool kept;
    } cases[] = {{"side", side, false}, {"seven", seven, false}, {"top", top, false}, {"quad", quad, true}};
    for (const auto &c : cases) {
        const std::string in = std::string(c.name) + ".wav";
        write_tagged(path(in), SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, static_cast<int>(c.map.size()), {}, c.map);
        for (const char *type : {"caf", "aiff"}) {
            SCOPED_TRACE(std::string(c.name) + "." + type);
            const std::string out = std::string(c.name) + "-out." + type;
            const RunResult r = run({in, out, "-r", "48000", "-c", "linear"});
            ASSERT_EQ(r.status, 0) << r.err;
            if (c.kept) {
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(read_channel_map(path(out)), c.map);
            } else {
                EXPECT_NE(r.err.find(" cannot hold the channel map of '" + in + "'"), std::string::npos) << r.err;
                EXPECT_NE(read_channel_map(path(out)), c.map);
            }
        }
    }
}

// Float samples and more than two channels get WAVE_FORMAT_EXTENSIBLE, with
// the subformat of the samples; mono and stereo integer samples without a
// speaker layout keep the plain header every reader knows.
TEST_F(CliTest, WavHeaderFitsTheSamples) {
    const struct {
        const char *name;
        int format, channels;
        unsigned tag, subformat;
        std::uint32_t mask;
    } cases[] = {
        {"float_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0xFFFE, 3, 0x3},
        {"double_mono", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 0xFFFE, 3, 0x4},
        {"pcm16_3ch", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 0xFFFE, 1, 0},  // no layout named
        {"pcm24_6ch", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 0xFFFE, 1, 0x3F},
        {"pcm16_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1, 0, 0},
        {"pcm24_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs are plain WAV, whatever they hold.
        write_tones(path("in.wav"), c.format, 44100, c.channels, 2000);
        ASSERT_NE(read_wav_format(path("in.wav")).tag, 0xFFFEu);
        ASSERT_EQ(run({"in.wav", "out.wav", "-r", "48000", "-c", "linear", "-q"}).status, 0);
        const WavFormat f = read_wav_format(path("out.wav"));
        EXPECT_EQ(f.tag, c.tag);
        EXPECT_EQ(f.subformat, c.subformat);
        EXPECT_EQ(f.mask, c.mask);
        EXPECT_EQ(read_audio(path("out.wav")).info.channels, c.channels);
    }
}

// AIFF keeps the title, artist, comment and copyright of these tags
// (libsndfile takes the others and writes nothing of them); the note names
// the rest.
TEST_F(CliTest, TagsAnOutputCannotHoldAreNamed) {
    Tags all = kTags;
    all[SF_STR_LICENSE] = "CC0";
    write_tagged(path("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, all);
    const RunResult r = run({"in.flac", "out.aiff", "-r", "48000", "-c", "linear"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quilvane-resample: note: AIFF, 16-bit PCM cannot hold the album, the track number, "
                     "the genre, the date, the license of 'in.flac'\n");
    const Tags kept = {{SF_STR_TITLE, "A title"},
                       {SF_STR_ARTIST, "An artist"},
                       {SF_STR_COMMENT, "Comment"},
                       {SF_STR_COPYRIGHT, "(c) someone"}};
    EXPECT_EQ(read_tags(path("out.aiff")), kept);
}

struct Marks {
    bool bext = false;
    std::uint64_t time_reference = 0;
    std::string description;
    std::vector<std::uint32_t> cues;  // sample offsets
    bool operator==(const Marks &) const = default;
};

Marks read_marks(const fs::path &file) {
    Marks marks;
    SF_INFO info{};
    SNDFILE *sf = sf_open(file.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return marks;
    }
    SF_BROADCAST_INFO bext{};
    if (sf_command(sf, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) {
        marks.bext = true;
        marks.time_reference = static_cast<std::uint64_t>(bext.time_reference_high) << 32 | bext.time_reference_low;
        marks.description = bext.description;
    }
    SF_CUES cues{};
    if (sf_command(sf, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE)
        for (std::uint32_t i = 0; i < cues.cue_count; ++i)
            marks.cues.push_back(cues.cue_points[i].sample_offset);
    sf_close(sf);
    return marks;
}

// round(n x out / in), halves up, as the output's length is.
std::uint64_t at_rate(std::uint64_t n, std::uint64_t in, std::uint64_t out) {
    return (2 * n * out + in) / (2 * in);
}

// A broadcast WAV's time reference (samples since midnight, here beyond 32
// bits) and its cue points are sample positions: they follow the rate as
// lengths do, and stay as they are at the input's own rate. Types that
// cannot hold one of them say so.
TEST_F(CliTest, TimeReferenceAndCuePointsFollowTheRate) {
    const std::uint64_t reference = 5000000001u;
    const std::vector<std::uint32_t> offsets = {1000, 2205, 4000};
    {
        SF_INFO info = info_for(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100);
        SNDFILE *sf = sf_open(path("in.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(sf, nullptr);
        SF_BROADCAST_INFO bext{};
        std::strcpy(bext.description, "take 3");
        bext.time_reference_low = static_cast<std::uint32_t>(reference);
        bext.time_reference_high = static_cast<std::uint32_t>(reference >> 32);
        bext.version = 1;
        ASSERT_EQ(sf_command(sf, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        SF_CUES cues{};
        cues.cue_count = static_cast<std::uint32_t>(offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            cues.cue_points[i].indx = static_cast<std::int32_t>(i + 1);
            cues.cue_points[i].position = offsets[i];
            cues.cue_points[i].fcc_chunk = 0x61746164;  // "data"
            cues.cue_points[i].sample_offset = offsets[i];
        }
        ASSERT_EQ(sf_command(sf, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
        std::vector<float> data(4410, 0.25f);
        ASSERT_EQ(sf_writef_float(sf, data.data(), 4410), 4410);
        sf_close(sf);
    }
    ASSERT_EQ(read_marks(path("in.wav")), (Marks{true, reference, "take 3", offsets}));
    const auto moved = [&](std::uint64_t in, std::uint64_t out) {
        Marks m{true, at_rate(reference, in, out), "take 3", {}};
        for (std::uint32_t at : offsets)
            m.cues.push_back(static_cast<std::uint32_t>(at_rate(at, in, out)));
        return m;
    };
    const Marks none{};
    const struct {
        const char *out;
        std::vector<std::string> rate;
        Marks marks;
        const char *lost;  // in the note, or nullptr for none
    } cases[] = {
        {"up.wav", {"-r", "48000"}, moved(44100, 48000), nullptr},
        {"same.wav", {"-r", "44100"}, moved(44100, 44100), nullptr},
        {"half.wav", {"--ratio", "1/2"}, moved(2, 1), nullptr},
        {"up.rf64", {"-r", "48000"}, Marks{true, at_rate(reference, 44100, 48000), "take 3", {}}, "the cue points"},
        {"up.aiff", {"-r", "48000"}, Marks{false, 0, "", moved(44100, 48000).cues}, "the bext chunk"},
        {"up.flac", {"-r", "48000"}, none, "the bext chunk, the cue points"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"in.wav", c.out, "-c", "linear"};
        args.insert(args.end(), c.rate.begin(), c.rate.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_marks(path(c.out)), c.marks);
        const std::string note = c.lost == nullptr ? "" : std::string(" cannot hold ") + c.lost + " of 'in.wav'\n";
        if (c.lost == nullptr)
            EXPECT_EQ(r.err.find("cannot hold"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
    }
}

// FLAC's Vorbis comments beyond libsndfile's ten (written here by metaflac)
// reach a FLAC output file whole, the file still sound and its samples
// those of the same input without them; a gain leaves the ReplayGain ones
// out, and an output that cannot hold them names them.
TEST_F(CliTest, FlacCommentsBeyondTheStandardOnesAreKept) {
    if (run_program({"metaflac", "--version"}).status != 0)
        GTEST_SKIP() << "FLAC comment test skipped: metaflac (Debian: flac) is not installed";
    write_tones(path("plain.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 2, 30000);
    fs::copy_file(path("plain.flac"), path("in.flac"));
    const std::vector<std::string> extra = {"ALBUMARTIST=Some Band", "ISRC=USRC17607839",
                                            "REPLAYGAIN_TRACK_GAIN=-7.50 dB", "Custom=any text"};
    std::vector<std::string> tag = {"metaflac", "in.flac"};
    for (const std::string &comment : extra)
        tag.push_back("--set-tag=" + comment);
    ASSERT_EQ(run_program(tag).status, 0);
    ASSERT_EQ(run({"plain.flac", "plain-out.flac", "-r", "48000", "-q"}).status, 0);
    const auto comments = [&](const std::string &file) {
        const RunResult r = run_program({"metaflac", "--export-tags-to=-", file});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };

    const RunResult r = run({"in.flac", "out.flac", "-r", "48000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string kept = comments("out.flac");
    for (const std::string &comment : extra)
        EXPECT_NE(kept.find(comment + "\n"), std::string::npos) << kept;
    EXPECT_EQ(run_program({"flac", "-t", "-s", "out.flac"}).status, 0) << "the file still decodes";
    EXPECT_EQ(read_ints(path("out.flac")), read_ints(path("plain-out.flac")));

    const RunResult quieter = run({"in.flac", "quieter.flac", "-r", "48000", "--gain", "-3"});
    ASSERT_EQ(quieter.status, 0) << quieter.err;
    EXPECT_EQ(quieter.err, "quilvane-resample: note: the ReplayGain comments of 'in.flac' are left out: "
                           "the gain changed the level\n");
    const std::string without = comments("quieter.flac");
    EXPECT_EQ(without.find("REPLAYGAIN"), std::string::npos) << without;
    EXPECT_NE(without.find("ISRC=USRC17607839\n"), std::string::npos) << without;

    for (const char *script : {"TOOL in.flac out.wav -r 48000", "TOOL in.flac - -r 48000 -t flac | cat > piped.flac"}) {
        SCOPED_TRACE(script);
        const RunResult lost = run_shell(script);
        ASSERT_EQ(lost.status, 0) << lost.err;
        EXPECT_NE(lost.err.find("cannot hold the comments ALBUMARTIST, ISRC, REPLAYGAIN_TRACK_GAIN, Custom of "
                                "'in.flac'"),
                  std::string::npos)
            << lost.err;
    }
}

}  // namespace
