/*
 * Carries an audio file's tags, channel map, bext chunk and cue points from one libsndfile handle
 * to another. They are read into a Metadata, moved to the new rate by a copy whose sample
 * positions are mapped, and written before the first samples. Because libsndfile may accept an
 * item and still not store it, a trial file is also written to memory, read back by the same
 * reader and compared. Both the writing and the trial tell their losses as a comma-separated
 * phrase, empty when nothing is lost.
 */
#include "metadata.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace resample {

namespace {

struct StringKind {
    int id;
    const char *name;
};
// read_metadata asks for these ids and no others, so a tag added here is read, written and checked
// with no further change.
constexpr StringKind kStrings[] = {
    {SF_STR_TITLE, "title"},     {SF_STR_ARTIST, "artist"},
    {SF_STR_ALBUM, "album"},     {SF_STR_TRACKNUMBER, "track number"},
    {SF_STR_GENRE, "genre"},     {SF_STR_DATE, "date"},
    {SF_STR_COMMENT, "comment"}, {SF_STR_COPYRIGHT, "copyright"},
    {SF_STR_LICENSE, "license"},
};
// Not the software string: it names the program that wrote the file, and
// libsndfile writes its own.

const char *string_name(int id) {
    for (const StringKind &k : kStrings)
        if (k.id == id)
            return k.name;
    // Not reached for tags that read_metadata gathered, as their ids come from the same table.
    return "tag";
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
// undefined. High 1 and low 5 give 4294967301.
std::uint64_t time_reference(const BroadcastInfo &b) {
    return static_cast<std::uint64_t>(b.time_reference_high) << 32 | b.time_reference_low;
}

// Asks for the count first, as the block must be sized before the points can be fetched. No cue
// points and a refused command both give an empty list.
std::vector<SF_CUE_POINT> read_cues(SNDFILE *file) {
    std::uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) != SF_TRUE || count == 0)
        return {};
    // SF_CUES_VAR(count): the count, then the points.
    std::vector<unsigned char> block(sizeof(std::uint32_t) + count * sizeof(SF_CUE_POINT));
    if (sf_command(file, SFC_GET_CUE, block.data(), static_cast<int>(block.size())) != SF_TRUE)
        return {};
    std::uint32_t got = 0;
    std::memcpy(&got, block.data(), sizeof got);
    // The smaller of the two counts: the block has room for `count` points, and a larger `got`
    // would take the copy past its end.
    std::vector<SF_CUE_POINT> cues(got < count ? got : count);
    std::memcpy(cues.data(), block.data() + sizeof(std::uint32_t), cues.size() * sizeof(SF_CUE_POINT));
    return cues;
}

// Builds the layout that read_cues takes apart, a 32-bit count with the points right behind it.
bool write_cues(SNDFILE *file, const std::vector<SF_CUE_POINT> &cues) {
    std::vector<unsigned char> block(sizeof(std::uint32_t) + cues.size() * sizeof(SF_CUE_POINT));
    const auto count = static_cast<std::uint32_t>(cues.size());
    std::memcpy(block.data(), &count, sizeof count);
    std::memcpy(block.data() + sizeof count, cues.data(), cues.size() * sizeof(SF_CUE_POINT));
    return sf_command(file, SFC_SET_CUE, block.data(), static_cast<int>(block.size())) == SF_TRUE;
}

// A file in memory, for libsndfile's virtual I/O.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;

    // libsndfile passes the pointer given to sf_open_virtual back to each callback, so the
    // MemoryFile must outlive the handle opened on it.
    static MemoryFile &of(void *self) { return *static_cast<MemoryFile *>(self); }
    static sf_count_t length(void *self) { return static_cast<sf_count_t>(of(self).bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void *self) {
        MemoryFile &m = of(self);
        const sf_count_t base = whence == SEEK_CUR   ? m.position
                                : whence == SEEK_END ? static_cast<sf_count_t>(m.bytes.size())
                                                     : 0;
        // A seek to before the start fails and leaves the position alone. One past the end is
        // accepted, and a write there fills the gap with zeros.
        if (base + offset < 0)
            return -1;
        m.position = base + offset;
        return m.position;
    }
    static sf_count_t read(void *ptr, sf_count_t count, void *self) {
        MemoryFile &m = of(self);
        const sf_count_t size = static_cast<sf_count_t>(m.bytes.size());
        // Short at the end: with 10 bytes and the position at 8, a request for 4 gives 2.
        const sf_count_t n = m.position >= size ? 0 : std::min(count, size - m.position);
        std::memcpy(ptr, m.bytes.data() + m.position, static_cast<size_t>(n));
        m.position += n;
        return n;
    }
    static sf_count_t write(const void *ptr, sf_count_t count, void *self) {
        MemoryFile &m = of(self);
        // Grows just when the write reaches past the end; after a seek back, as to complete a
        // header, bytes are overwritten in place.
        if (static_cast<sf_count_t>(m.bytes.size()) < m.position + count)
            m.bytes.resize(static_cast<size_t>(m.position + count));
        std::memcpy(m.bytes.data() + m.position, ptr, static_cast<size_t>(count));
        m.position += count;
        return count;
    }
    static sf_count_t tell(void *self) { return of(self).position; }
};

}  // namespace

// An item the file lacks leaves its field empty or null, which the writer and the comparison take
// as nothing to do.
Metadata read_metadata(SNDFILE *file, int channels) {
    Metadata metadata;
    for (const StringKind &k : kStrings) {
        const char *text = sf_get_string(file, k.id);
        if (text != nullptr && *text != '\0')
            metadata.strings.emplace_back(k.id, text);
    }
    std::vector<int> map(static_cast<size_t>(channels));
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) == SF_TRUE) {
        // A map of nothing but "invalid" positions says nothing.
        for (int position : map)
            if (position != SF_CHANNEL_MAP_INVALID) {
                // One valid position is enough to keep the map whole, its invalid entries
                // included, as the index is the channel.
                metadata.channel_map = map;
                break;
            }
    }
    // Copies of a Metadata share this block through a pointer to const, so whoever wants to change
    // it must clone it first.
    auto broadcast = std::make_shared<BroadcastInfo>();
    if (sf_command(file, SFC_GET_BROADCAST_INFO, broadcast.get(), sizeof(BroadcastInfo)) == SF_TRUE)
        metadata.broadcast = broadcast;
    metadata.cues = read_cues(file);
    return metadata;
}

// Tags and the channel map pass through unchanged, as they hold no sample counts. From 44100 to
// 88200 Hz, a cue at 44100 moves to 88200.
Metadata at_new_rate(const Metadata &metadata, const std::function<std::int64_t(std::int64_t)> &position) {
    Metadata moved = metadata;
    if (metadata.broadcast) {
        // `moved` still shares the block with `metadata`; the clone keeps the caller's time
        // reference as it was.
        auto broadcast = std::make_shared<BroadcastInfo>(*metadata.broadcast);
        // Samples since midnight at the file's rate.
        const std::uint64_t reference =
            static_cast<std::uint64_t>(position(static_cast<std::int64_t>(time_reference(*broadcast))));
        // Splits the mapped count into halves again, the reverse of time_reference; the cast keeps
        // the low 32 bits.
        broadcast->time_reference_low = static_cast<std::uint32_t>(reference);
        broadcast->time_reference_high = static_cast<std::uint32_t>(reference >> 32);
        moved.broadcast = broadcast;
    }
    // 32-bit positions: one beyond them after a rise in rate stays at the
    // last they can say.
    const auto cue_position = [&position](std::uint32_t at) {
        // At a doubled rate 3000000000 would become 6000000000 and is held at 4294967295, where a
        // plain cast would wrap around.
        return static_cast<std::uint32_t>(std::min<std::int64_t>(position(at), 0xFFFFFFFF));
    };
    for (SF_CUE_POINT &cue : moved.cues) {
        cue.position = cue_position(cue.position);
        cue.sample_offset = cue_position(cue.sample_offset);
    }
    return moved;
}

// Each item is tried on its own, so one refusal adds to the phrase and the rest are still written.
std::string write_metadata(SNDFILE *file, const Metadata &metadata) {
    std::string lost;
    const auto lose = [&lost](const std::string &what) {
        lost += (lost.empty() ? "" : ", ") + what;
    };
    if (!metadata.channel_map.empty()) {
        // A copy, because sf_command takes a pointer to non-const data.
        std::vector<int> map = metadata.channel_map;
        if (sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                       static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
            lose("the channel map");
    }
    if (metadata.broadcast) {
        BroadcastInfo broadcast = *metadata.broadcast;
        // libsndfile refuses a block as large as the one it fills: the
        // fields and the coding history that is there.
        const size_t history = std::min<size_t>(broadcast.coding_history_size, sizeof broadcast.coding_history);
        // A history of 100 bytes gives the offset of coding_history plus 100, which stays below
        // the size of the whole block.
        const auto size = static_cast<int>(offsetof(BroadcastInfo, coding_history) + history);
        if (sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast, size) != SF_TRUE)
            lose("the bext chunk");
    }
    if (!metadata.cues.empty() && !write_cues(file, metadata.cues))
        lose("the cue points");
    for (const auto &[id, text] : metadata.strings)
        if (sf_set_string(file, id, text.c_str()) != 0)
            lose(std::string("the ") + string_name(id));
    return lost;
}

std::string metadata_lost(int format, int channels, int rate, const Metadata &metadata,
                          const std::string &refused) {
    MemoryFile memory;
    SF_VIRTUAL_IO io{MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write,
                     MemoryFile::tell};
    SF_INFO info{0, rate, channels, format, 0, 0};
    SNDFILE *file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr)
        return refused;
    // The phrase returned is not needed: what counts is what can be read back below.
    write_metadata(file, metadata);
    // Some frames, as an encoder wants some to make a stream.
    const std::vector<float> silence(static_cast<size_t>(channels) * 1024);
    sf_writef_float(file, silence.data(), 1024);
    // Closing completes the file in memory, so it has to come before the reading.
    sf_close(file);
    // Back to the first byte for the second handle. The zeroed SF_INFO leaves the type to be
    // recognised from the bytes; where that fails, as for headerless raw, `refused` is the answer.
    memory.position = 0;
    SF_INFO read_info{};
    file = sf_open_virtual(&io, SFM_READ, &read_info, &memory);
    if (file == nullptr)
        return refused;
    const Metadata kept = read_metadata(file, channels);
    sf_close(file);

    std::string lost;
    const auto lose = [&lost](const std::string &what) {
        lost += (lost.empty() ? "" : ", ") + what;
    };
    if (!metadata.channel_map.empty() && kept.channel_map != metadata.channel_map)
        lose("the channel map");
    // Of the bext fields the time reference alone is compared; a difference in the others is not
    // told as a loss.
    if (metadata.broadcast &&
        (!kept.broadcast || time_reference(*kept.broadcast) != time_reference(*metadata.broadcast)))
        lose("the bext chunk");
    // Equal counts are needed before the points are compared one by one. Names are told as lost
    // just when every position was kept, since lost points take their names with them.
    bool cues_kept = kept.cues.size() == metadata.cues.size(), names_kept = cues_kept;
    for (size_t i = 0; cues_kept && i < metadata.cues.size(); ++i) {
        cues_kept = kept.cues[i].sample_offset == metadata.cues[i].sample_offset;
        names_kept = names_kept && std::strcmp(kept.cues[i].name, metadata.cues[i].name) == 0;
    }
    if (!cues_kept)
        lose("the cue points");
    else if (!names_kept)
        lose("the cue points' names");
    for (const auto &[id, text] : metadata.strings) {
        bool found = false;
        // Order does not matter, but the text must match exactly, so a shortened tag counts as
        // lost.
        for (const auto &[kept_id, kept_text] : kept.strings)
            found = found || (kept_id == id && kept_text == text);
        if (!found)
            lose(std::string("the ") + string_name(id));
    }
    return lost;
}

}  // namespace resample
