#include "premature_end.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <vector>

namespace resample {

namespace {

// libsndfile logs a chunk whose size runs past the end of the file as
// "data : 1152000 (should be 38357)": of the chunks that hold the samples
// (WAV's and W64's data, AIFF's SSND, AU's data size) and the containers
// (W64's riff says it where its data chunk does not).
constexpr const char *kSampleChunks[] = {"data", "SSND", "Data Size", "riff"};

// The sizes that say "until the end" in streamed files, not a length.
constexpr std::uint64_t kUnknownSize = 0xFFFFFFFFu;

bool starts_with_chunk(const std::string &line, std::string *rest) {
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    for (const std::string name : kSampleChunks) {
        if (line.compare(first, name.size(), name) != 0)
            continue;
        // The name, padded with blanks, then " : ".
        const size_t colon = line.find_first_not_of(' ', first + name.size());
        if (colon == std::string::npos || line[colon] != ':')
            continue;
        *rest = line.substr(colon + 1);
        return true;
    }
    return false;
}

}  // namespace

std::string sndfile_log(SNDFILE *file) {
    std::vector<char> log(1 << 14, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    return std::string(log.data());
}

bool length_unknown(const std::string &log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::string rest;
        std::uint64_t said = 0;
        if (starts_with_chunk(line, &rest) && std::sscanf(rest.c_str(), "%" SCNu64, &said) == 1 &&
            said == kUnknownSize)
            return true;
    }
    return false;
}

std::string premature_end(int format, std::int64_t header_frames, std::int64_t frames_read,
                          const std::string &log) {
    if (length_unknown(log))
        return "";
    std::istringstream lines(log);
    std::string promised;
    for (std::string line; std::getline(lines, line);) {
        std::string rest;
        if (!starts_with_chunk(line, &rest))
            continue;
        std::uint64_t said = 0, there = 0;
        if (std::sscanf(rest.c_str(), "%" SCNu64 " (should be %" SCNu64 ")", &said, &there) == 2 &&
            there < said && promised.empty())
            promised = "the header says " + std::to_string(said) + " bytes, the file holds " +
                       std::to_string(there);
    }
    if (!promised.empty())
        return promised;
    // RF64 keeps its length in the ds64 chunk, and libsndfile says so.
    const auto rf64 = log.find("does not match value from 'ds64'");
    if (rf64 != std::string::npos)
        return "the ds64 chunk's frame count is not what the file holds";
    // FLAC and others keep the header's length and stop reading early.
    // MPEG's length is only an estimate.
    const bool exact_length = (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    if (exact_length && header_frames > 0 && header_frames < (std::int64_t{1} << 53) &&
        frames_read < header_frames)
        return "the header says " + std::to_string(header_frames) + " frames, " +
               std::to_string(frames_read) + " were read";
    return "";
}

}  // namespace resample
