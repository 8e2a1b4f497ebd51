#include "flac_comments.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fd_io.h"

namespace resample {

namespace {

// libsndfile's own: it reads these into its string tags and writes them.
constexpr const char *kLibsndfileKeys[] = {"title", "copyright", "software", "artist", "comment",
                                           "date",  "album",     "license",  "tracknumber", "genre"};

constexpr int kVorbisComment = 4;
constexpr std::uint32_t kMostBlock = (1u << 24) - 1;

std::string key_of(const std::string &comment) { return comment.substr(0, comment.find('=')); }

std::uint32_t little32(const unsigned char *b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void put_little32(std::vector<unsigned char> &out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<unsigned char>(v >> (8 * b)));
}

// Where the Vorbis comment block is: the offset of its 4-byte header and
// its length, and its contents.
struct CommentBlock {
    off_t header = 0;
    std::uint32_t length = 0;
    std::vector<unsigned char> data;
};

// Finds the block among the metadata blocks after "fLaC": each a byte of
// last-flag and type, then a 24-bit big-endian length.
bool find_comment_block(int fd, CommentBlock *block) {
    unsigned char magic[4];
    if (!read_at(fd, magic, 4, 0) || std::memcmp(magic, "fLaC", 4) != 0)
        return false;
    for (off_t at = 4;;) {
        unsigned char header[4];
        if (!read_at(fd, header, 4, at))
            return false;
        const std::uint32_t length = static_cast<std::uint32_t>(header[1]) << 16 |
                                     static_cast<std::uint32_t>(header[2]) << 8 | header[3];
        if ((header[0] & 0x7F) == kVorbisComment) {
            block->header = at;
            block->length = length;
            block->data.resize(length);
            return read_at(fd, block->data.data(), length, at + 4);
        }
        if (header[0] & 0x80)
            return false;
        at += 4 + static_cast<off_t>(length);
    }
}

// The comments of a block: a vendor string, a count, then each comment,
// every length 32-bit little-endian. False for a block that does not parse.
bool parse_comments(const std::vector<unsigned char> &data, std::string *vendor,
                    std::vector<std::string> *comments) {
    size_t at = 0;
    const auto next = [&](std::string *text) {
        if (at + 4 > data.size())
            return false;
        const std::uint32_t n = little32(&data[at]);
        at += 4;
        if (n > data.size() - at)
            return false;
        text->assign(reinterpret_cast<const char *>(&data[at]), n);
        at += n;
        return true;
    };
    if (!next(vendor) || at + 4 > data.size())
        return false;
    const std::uint32_t count = little32(&data[at]);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string comment;
        if (!next(&comment))
            return false;
        comments->push_back(comment);
    }
    return true;
}

bool is_libsndfile_key(const std::string &key) {
    for (const char *known : kLibsndfileKeys)
        if (strcasecmp(key.c_str(), known) == 0)
            return true;
    return false;
}

// Moves the bytes from `from` to the end of the file `by` bytes further,
// from the end backwards so that nothing is overwritten before it moved.
bool move_tail(int fd, off_t from, off_t by) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    std::vector<unsigned char> chunk(1 << 20);
    for (off_t end = st.st_size; end > from;) {
        const off_t start = end - from > static_cast<off_t>(chunk.size()) ? end - static_cast<off_t>(chunk.size()) : from;
        const auto size = static_cast<size_t>(end - start);
        if (!read_at(fd, chunk.data(), size, start) || !write_at(fd, chunk.data(), size, start + by))
            return false;
        end = start;
    }
    return true;
}

}  // namespace

std::vector<std::string> flac_extra_comments(int fd) {
    struct stat st {};
    CommentBlock block;
    std::string vendor;
    std::vector<std::string> comments, extra;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !find_comment_block(fd, &block) ||
        !parse_comments(block.data, &vendor, &comments))
        return {};
    for (const std::string &comment : comments)
        if (!is_libsndfile_key(key_of(comment)))
            extra.push_back(comment);
    return extra;
}

std::string comment_keys(const std::vector<std::string> &comments) {
    std::vector<std::string> keys;
    for (const std::string &comment : comments) {
        const std::string key = key_of(comment);
        bool seen = false;
        for (const std::string &k : keys)
            seen = seen || strcasecmp(k.c_str(), key.c_str()) == 0;
        if (!seen)
            keys.push_back(key);
    }
    std::string text;
    for (const std::string &key : keys)
        text += (text.empty() ? "" : ", ") + key;
    return text;
}

bool is_replay_gain(const std::string &comment) {
    return strncasecmp(comment.c_str(), "REPLAYGAIN_", 11) == 0;
}

bool add_flac_comments(int fd, const std::vector<std::string> &comments) {
    CommentBlock block;
    std::string vendor;
    std::vector<std::string> all;
    if (!find_comment_block(fd, &block) || !parse_comments(block.data, &vendor, &all)) {
        errno = EINVAL;
        return false;
    }
    all.insert(all.end(), comments.begin(), comments.end());
    // Sized before it is filled: one allocation, and GCC 12 at -O3 then
    // sees no growth to warn of falsely (-Wstringop-overflow).
    std::size_t wanted = 4 + vendor.size() + 4;
    for (const std::string &comment : all)
        wanted += 4 + comment.size();
    std::vector<unsigned char> data;
    data.reserve(wanted);
    put_little32(data, static_cast<std::uint32_t>(vendor.size()));
    data.insert(data.end(), vendor.begin(), vendor.end());
    put_little32(data, static_cast<std::uint32_t>(all.size()));
    for (const std::string &comment : all) {
        put_little32(data, static_cast<std::uint32_t>(comment.size()));
        data.insert(data.end(), comment.begin(), comment.end());
    }
    if (data.size() > kMostBlock) {
        errno = EFBIG;
        return false;
    }
    // The block keeps its place and its last-flag; what follows it moves.
    unsigned char header[4];
    if (!read_at(fd, header, 4, block.header))
        return false;
    const off_t growth = static_cast<off_t>(data.size()) - static_cast<off_t>(block.length);
    if (growth != 0 && !move_tail(fd, block.header + 4 + static_cast<off_t>(block.length), growth))
        return false;
    const auto size = static_cast<std::uint32_t>(data.size());
    header[1] = static_cast<unsigned char>(size >> 16);
    header[2] = static_cast<unsigned char>(size >> 8);
    header[3] = static_cast<unsigned char>(size);
    return write_at(fd, header, 4, block.header) &&
           write_at(fd, data.data(), data.size(), block.header + 4);
}

}  // namespace resample
