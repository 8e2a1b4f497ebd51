// File types and sample formats: the output's type from a name or an
// extension, the format it is written in, and how formats are described.
#ifndef QUILVANE_RESAMPLE_FILE_TYPES_H
#define QUILVANE_RESAMPLE_FILE_TYPES_H

#include <string>

namespace resample {

// The text after the last dot of the path's file name, or "".
std::string extension_of(const std::string &path);

// An output file type: a libsndfile major type, and for the lossy types the
// encoding they imply.
struct OutputType {
    int major = 0;          // 0: no type known by that name
    int lossy_subtype = 0;  // Vorbis, Opus, MPEG Layer III, or 0
    std::string name;       // as given: "wav", "flac", "ogg"
};

// The type by its name or extension ("wav", "flac", "aif", "ogg", "raw"),
// as libsndfile and a few common spellings know them.
OutputType type_for_name(const std::string &name);

// The type of a file of libsndfile format `format` (WAV for its extensible
// form), named by its usual extension.
OutputType type_of_format(int format);

// The type a path's extension names; throws Failure when it names none.
OutputType type_of_path(const std::string &path);

struct FormatRequest {
    int input_format = 0;   // the input's libsndfile format
    int asked_subtype = 0;  // the sample format asked for, 0 to keep the input's
    int channels = 0;
    int rate = 0;
    bool channel_map = false;  // speaker positions are to be written
};

// The libsndfile format (major type | subtype) of the output. Throws Failure
// when the type cannot hold what is asked. Float or 32-bit input kept in a
// type that holds no such samples (FLAC) is written as 24-bit PCM, else
// 16-bit, and `narrowed` then says why ("FLAC holds no 32-bit float
// samples"); it is left alone otherwise.
int choose_output_format(const OutputType &type, const FormatRequest &request, std::string *narrowed);

// The width of an integer PCM subtype (8, 16, 24 or 32), or 0 for any other.
int pcm_bits(int subtype);

// The bytes a sample of a PCM or float subtype takes, or 0 for an encoding
// of no fixed size per sample.
int sample_bytes(int subtype);

// A short description of a format: "WAV, 16-bit PCM".
std::string describe_format(int format);

}  // namespace resample

#endif
