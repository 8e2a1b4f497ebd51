/*
 * Carries string tags and the channel map from one libsndfile handle to another. read_metadata
 * gathers what the input holds into a Metadata, and write_metadata offers that to the output
 * handle, collecting a phrase for whatever is refused. One table of tag ids drives the reading and
 * also supplies the names used in that phrase.
 */
#include "metadata.h"

namespace resample {

namespace {

struct StringKind {
    int id;
    const char *name;
};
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
    return "tag";
}

}  // namespace

Metadata read_metadata(SNDFILE *file, int channels) {
    Metadata metadata;
    for (const StringKind &k : kStrings) {
        // An absent tag comes back as null. An empty one is skipped too, so that it cannot later
        // be reported as lost.
        const char *text = sf_get_string(file, k.id);
        if (text != nullptr && *text != '\0')
            metadata.strings.emplace_back(k.id, text);
    }
    // One int per channel. The command takes the buffer's size in bytes, not its number of
    // entries.
    std::vector<int> map(static_cast<size_t>(channels));
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) == SF_TRUE) {
        // A map of nothing but "invalid" positions says nothing.
        for (int position : map)
            if (position != SF_CHANNEL_MAP_INVALID) {
                metadata.channel_map = map;
                break;
            }
    }
    return metadata;
}

std::string write_metadata(SNDFILE *file, const Metadata &metadata) {
    std::string lost;
    const auto lose = [&lost](const std::string &what) {
        lost += (lost.empty() ? "" : ", ") + what;
    };
    if (!metadata.channel_map.empty()) {
        // sf_command takes a pointer to non-const data, so it gets a copy and the caller's
        // metadata stays unchanged.
        std::vector<int> map = metadata.channel_map;
        if (sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                       static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
            lose("the channel map");
    }
    for (const auto &[id, text] : metadata.strings)
        if (sf_set_string(file, id, text.c_str()) != 0)
            lose(std::string("the ") + string_name(id));
    return lost;
}

}  // namespace resample
