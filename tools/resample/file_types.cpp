/*
 * Maps names and extensions to libsndfile type codes, picks the format an output is written in,
 * and words formats for messages. Names are looked up in a small table of extra spellings first,
 * then in libsndfile's own list through find_major. The resulting OutputType goes to
 * choose_output_format, which joins its major type with a subtype drawn from the request, the type
 * or the input, and has libsndfile check the candidates for the given channels and rate.
 */
#include "file_types.h"

#include <sndfile.h>
#include <strings.h>

#include "failure.h"
#include "sf_info.h"

namespace resample {

namespace {

// Common spellings that libsndfile's own table lacks, and the encoding that
// each lossy one implies.
struct ExtensionType {
    const char *ext;
    int major;
    // 0 where the extension implies no encoding, which leaves the choice to the request or the
    // input.
    int lossy_subtype;
};
constexpr ExtensionType kExtraExtensions[] = {
    {"aif", SF_FORMAT_AIFF, 0},
    {"aifc", SF_FORMAT_AIFF, 0},
    {"wave", SF_FORMAT_WAV, 0},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};

// Letter case is ignored, so "OGG" and "ogg" find the same entry.
const ExtensionType *extra_extension(const std::string &extension) {
    for (const auto &e : kExtraExtensions)
        if (strcasecmp(extension.c_str(), e.ext) == 0)
            return &e;
    return nullptr;
}

// libsndfile's table of major types: the first entry `match` accepts.
template <typename Match>
SF_FORMAT_INFO find_major(Match match) {
    // These commands ask about the library rather than an open file, hence the null handle.
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // On the way in, format holds the index; libsndfile replaces it with the type's code,
        // which is what match sees.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (info.extension != nullptr && match(info))
            return info;
    }
    // Nothing matched: callers read this as major type 0 or a null extension.
    return SF_FORMAT_INFO{0, nullptr, nullptr};
}

// The usual extension of a major type, or nullptr.
const char *extension_of_major(int major) {
    return find_major([major](const SF_FORMAT_INFO &info) { return info.format == major; }).extension;
}

int major_type_for_extension(const std::string &extension) {
    if (extension.empty())
        return 0;
    if (const ExtensionType *e = extra_extension(extension))
        return e->major;
    return find_major([&extension](const SF_FORMAT_INFO &info) {
               return strcasecmp(extension.c_str(), info.extension) == 0;
           }).format;
}

// WAV and its extensible form are one type as far as the output's name
// goes.
int family_of(int format) {
    // The mask drops the subtype and byte-order bits, so SF_FORMAT_WAVEX | SF_FORMAT_PCM_24 comes
    // out as SF_FORMAT_WAV.
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : major;
}

bool format_ok(int format, int channels, int rate) {
    // The check depends on channels and rate too, so a format may pass for stereo and fail for
    // more channels.
    SF_INFO info = info_for(format, channels, rate);
    return sf_format_check(&info) != 0;
}

std::string format_name(int command, int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    // A subtype the library cannot name still gets a printable text with its number.
    if (sf_command(nullptr, command, &info, sizeof info) != 0 || info.name == nullptr)
        return "format " + std::to_string(format);
    return info.name;
}

std::string major_name(int major) {
    if (major == SF_FORMAT_OGG)
        return "Ogg";
    if (major == SF_FORMAT_MPEG)
        return "MPEG";
    // libsndfile's full names ("WAV (Microsoft)") are long; the extension's
    // upper-case spelling reads better in one line.
    if (const char *extension = extension_of_major(major)) {
        std::string name = extension;
        // Only a to z are changed, by arithmetic, so the locale has no influence: "wav" becomes
        // "WAV".
        for (char &c : name)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return name;
    }
    return format_name(SFC_GET_FORMAT_INFO, major);
}

std::string subtype_name(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_16: return "16-bit PCM";
    case SF_FORMAT_PCM_24: return "24-bit PCM";
    case SF_FORMAT_PCM_32: return "32-bit PCM";
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_DOUBLE: return "64-bit float";
    default: return format_name(SFC_GET_FORMAT_INFO, subtype);
    }
}

}  // namespace

std::string extension_of(const std::string &path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, "a.b/c.wav"
    // has "wav". A name ending in a dot also gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot + 1);
}

OutputType type_for_name(const std::string &name) {
    OutputType type;
    type.name = name;
    if (name.empty())
        return type;
    if (const ExtensionType *e = extra_extension(name)) {
        // "opus" gives the Ogg type with Opus as its encoding, whereas a name found only in
        // libsndfile's list leaves lossy_subtype at 0.
        type.major = e->major;
        type.lossy_subtype = e->lossy_subtype;
        return type;
    }
    type.major = major_type_for_extension(name);
    return type;
}

OutputType type_of_format(int format) {
    OutputType type;
    // lossy_subtype stays 0 here. With an Ogg Vorbis input and the type taken from it,
    // choose_output_format still arrives at Vorbis, by keeping the input's subtype within its own
    // family.
    type.major = family_of(format);
    if (const char *extension = extension_of_major(type.major))
        type.name = extension;
    return type;
}

OutputType type_of_path(const std::string &path) {
    const std::string extension = extension_of(path);
    OutputType type = type_for_name(extension);
    // Major type 0 means the name is unknown; the message tells a path without an extension from
    // one whose extension is not supported.
    if (type.major == 0)
        throw Failure(extension.empty()
                          ? "cannot tell the output type of '" + path + "' (give it an extension such as .wav or .flac)"
                          : "unsupported output type '." + extension + "' of '" + path + "'");
    return type;
}

// The first rule that applies decides: the subtype asked for, the encoding the type implies, the
// input's own subtype, and last a substitute for input the type cannot hold. format stays 0 until
// a candidate passes format_ok.
int choose_output_format(const OutputType &type, const FormatRequest &request, std::string *narrowed) {
    const int major = type.major;
    const int channels = request.channels, rate = request.rate;
    const std::string where = " at " + std::to_string(rate) + " Hz with " + std::to_string(channels) +
                              " channel" + (channels == 1 ? "" : "s");
    int format = 0;
    const int input_subtype = request.input_format & SF_FORMAT_SUBMASK;
    // True for integer and float samples, false for encodings such as ADPCM or Vorbis; the two
    // take different substitutes below.
    const bool plain = input_subtype == SF_FORMAT_PCM_S8 || input_subtype == SF_FORMAT_PCM_U8 ||
                       input_subtype == SF_FORMAT_PCM_16 || input_subtype == SF_FORMAT_PCM_24 ||
                       input_subtype == SF_FORMAT_PCM_32 || input_subtype == SF_FORMAT_FLOAT ||
                       input_subtype == SF_FORMAT_DOUBLE;
    // An explicit request comes before the type's implied encoding and is never replaced by
    // another subtype: it fits or it fails.
    if (request.asked_subtype != 0) {
        format = major | request.asked_subtype;
        if (!format_ok(format, channels, rate))
            throw Failure(major_name(major) + " cannot hold " + subtype_name(request.asked_subtype) +
                          " samples" + where);
    } else if (type.lossy_subtype != 0) {
        // A lossy output type takes its own encoding.
        format = major | type.lossy_subtype;
        if (!format_ok(format, channels, rate))
            throw Failure("'." + type.name + "' files cannot hold " + subtype_name(type.lossy_subtype) +
                          where);
    } else if ((plain || family_of(request.input_format) == family_of(major)) &&
               format_ok(major | input_subtype, channels, rate)) {
        // A plain sample format is kept wherever it fits; an encoding
        // (ADPCM, Vorbis, ...) only within its own file type.
        format = major | input_subtype;
    } else if (plain && (input_subtype == SF_FORMAT_FLOAT || input_subtype == SF_FORMAT_DOUBLE ||
                         input_subtype == SF_FORMAT_PCM_32)) {
        // As an encoded input is: the widest integer samples the type holds,
        // which for FLAC's 24 bits lie 144 dB below full scale.
        for (int subtype : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16})
            if (format == 0 && format_ok(major | subtype, channels, rate))
                format = major | subtype;
        // 24-bit is tried first, and 16-bit only while format is still 0. narrowed is written once
        // one of them fits, so it must point to a string.
        if (format == 0)
            throw Failure(major_name(major) + " cannot hold the input's " + subtype_name(input_subtype) +
                          " samples" + where + " (choose a format with --format)");
        *narrowed = major_name(major) + " holds no " + subtype_name(input_subtype) + " samples";
    } else if (plain) {
        // Integer input of 24 bits or fewer is not swapped for another width. Unsigned 8-bit
        // samples for a type that takes only signed ones stop here, and the user has to choose.
        throw Failure(major_name(major) + " cannot hold the input's " + subtype_name(input_subtype) +
                      " samples" + where + " (choose a format with --format)");
    } else {
        // A decoded encoding is written as exactly as the output type allows.
        for (int subtype : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16})
            if (format == 0 && format_ok(major | subtype, channels, rate))
                format = major | subtype;
        // Vorbis input to WAV, for example, settles on float at the first try, and the step
        // further down then makes it the extensible form.
        if (format == 0)
            throw Failure(major_name(major) + " cannot hold " + std::to_string(channels) +
                          " channels at " + std::to_string(rate) + " Hz");
    }
    // Raw samples are little-endian on every machine.
    if (major == SF_FORMAT_RAW)
        format |= SF_ENDIAN_LITTLE;
    // Float samples, more than two channels and speaker positions need
    // WAVE_FORMAT_EXTENSIBLE: readers expect its fuller header for the
    // first two, and only it holds the third.
    const int subtype = format & SF_FORMAT_SUBMASK;
    // Six channels of 24-bit PCM become WAVEX; two channels of 16-bit PCM with no channel map stay
    // WAV. If libsndfile refuses the extensible form, the plain WAV format already checked stands.
    if (major == SF_FORMAT_WAV &&
        (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE || channels > 2 ||
         request.channel_map) &&
        format_ok(SF_FORMAT_WAVEX | subtype, channels, rate))
        format = SF_FORMAT_WAVEX | subtype;
    return format;
}

// Float gives 0 like the encodings do; dither_wanted relies on that to leave both without dither.
int pcm_bits(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
    }
}

// Mu-law and A-law have a fixed byte per sample although pcm_bits gives them 0. The default turns
// 24 bits into 3 bytes, and Vorbis into 0.
int sample_bytes(int subtype) {
    switch (subtype) {
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    default: return pcm_bits(subtype) / 8;
    }
}

std::string describe_format(int format) {
    return major_name(format & SF_FORMAT_TYPEMASK) + ", " + subtype_name(format & SF_FORMAT_SUBMASK);
}

}  // namespace resample
