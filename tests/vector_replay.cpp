// Reading, driving and digesting reference vectors; see vector_replay.h.
#include "vector_replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "quilvane.h"

namespace {

// The hash carries on from one add to the next, so output digested block by block gives the same
// value as the whole output digested at once. Both replay functions depend on this to agree with
// fnv_digest.
class Digest {
public:
    void add(const float *samples, long count) {
        for (long i = 0; i < count; ++i) {
            std::uint32_t bits;
            // Works on the exact bit pattern, so results that differ only in the last bit, or 0.0
            // against -0.0, give different digests.
            std::memcpy(&bits, &samples[i], sizeof bits);
            for (int b = 0; b < 4; ++b) {
                // Shifting takes the low byte first whatever the byte order of the host: 1.0f,
                // bits 0x3f800000, is hashed as 00 00 80 3f.
                hash_ ^= (bits >> (8 * b)) & 0xffu;
                hash_ *= 0x100000001b3ull;
            }
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Calls 0 to 3 get r0, 4 to 7 get r1, and 8 goes back to r0.
double ratio_of_call(const Vector &v, long k) { return (k / 4) % 2 == 0 ? v.r0 : v.r1; }

// Generous: every input block and every output frame the widest ratio could
// make, twice over.
long most_calls(const Vector &v) {
    // With 1000 frames, in_block 100 and out_cap 512 this is 64 + 2 * 10 + 2 * 502 = 1088 calls.
    // The 64 leaves room for very short streams and for what the integer divisions drop. Both
    // divisors are at least 1 because parse_line rejects less.
    return 64 + 2 * (v.frames / v.in_block) + 2 * ((256 * v.frames + 1024) / v.out_cap);
}

Outcome replay_push(const Vector &v, const std::vector<float> &in,
                    const std::function<void(SRC_STATE *)> &prepare, std::vector<float> *output) {
    Outcome o;
    int error = 0;
    SRC_STATE *state = src_new(v.converter, v.channels, &error);
    // A converter that cannot be created leaves calls and fnv at 0, unlike a stream that ran and
    // made nothing, whose fnv is the digest's starting value.
    if (state == nullptr) {
        o.err = error;
        return o;
    }
    if (prepare)
        prepare(state);
    std::vector<float> out(static_cast<std::size_t>(v.out_cap * v.channels));
    Digest digest;
    const long limit = most_calls(v);
    for (long k = 0;; ++k) {
        if (o.calls >= limit) {
            o.err = -2;
            break;
        }
        // Frames the last call left unused are offered again, since the offer starts at o.used.
        // For 250 frames in blocks of 100, fully used, the offers are 100, 100 and 50, the third
        // with end_of_input set; after that they are empty and still marked as the end, which
        // drains the remaining output.
        const long offered = std::min(v.in_block, v.frames - o.used);
        SRC_DATA data{};
        data.data_in = in.data() + o.used * v.channels;
        data.in_frames = offered;
        data.data_out = out.data();
        data.out_frames = v.out_cap;
        data.end_of_input = o.used + offered == v.frames;
        data.ratio = ratio_of_call(v, k);
        const int code = src_process(state, &data);
        ++o.calls;
        // A failing call is counted in calls, but its frames and samples are not added.
        if (code != 0) {
            o.err = code;
            break;
        }
        o.used += data.in_frames_used;
        o.made += data.out_frames_made;
        digest.add(out.data(), data.out_frames_made * v.channels);
        if (output)
            output->insert(output->end(), out.data(), out.data() + data.out_frames_made * v.channels);
        if (data.end_of_input && data.out_frames_made == 0)
            break;
        // Without progress the next call would offer the very same frames, so the replay stops
        // here instead of running on to the limit.
        if (!data.end_of_input && data.in_frames_used == 0 && data.out_frames_made == 0) {
            o.err = -1;
            break;
        }
    }
    o.fnv = digest.value();
    src_delete(state);
    return o;
}

// The read position of a pull stream. It borrows the samples, so both they and this object must
// outlive the converter that holds its address.
struct Supply {
    const float *data;
    long frames;
    long block;
    int channels;
    long handed = 0;
};

// Called by the converter when it wants input. 250 frames in blocks of 100 come out as 100, 100,
// 50 and then 0, which marks the end and is repeated on further calls.
long supply_next(void *opaque, float **data) {
    auto *s = static_cast<Supply *>(opaque);
    const long n = std::min(s->block, s->frames - s->handed);
    if (n <= 0)
        return 0;
    *data = const_cast<float *>(s->data + s->handed * s->channels);
    s->handed += n;
    return n;
}

Outcome replay_pull(const Vector &v, const std::vector<float> &in,
                    const std::function<void(SRC_STATE *)> &prepare, std::vector<float> *output) {
    Outcome o;
    Supply supply{in.data(), v.frames, v.in_block, v.channels};
    int error = 0;
    SRC_STATE *state = src_callback_new(supply_next, v.converter, v.channels, &error, &supply);
    if (state == nullptr) {
        o.err = error;
        return o;
    }
    if (prepare)
        prepare(state);
    std::vector<float> out(static_cast<std::size_t>(v.out_cap * v.channels));
    Digest digest;
    const long limit = most_calls(v);
    for (long k = 0;; ++k) {
        if (o.calls >= limit) {
            o.err = -2;
            break;
        }
        const long got = src_callback_read(state, ratio_of_call(v, k), v.out_cap, out.data());
        ++o.calls;
        // A read of 0 means either the end or a failure, so src_error tells them apart, and it has
        // to be asked before the state is deleted. This last read is counted in calls.
        if (got == 0) {
            o.err = src_error(state);
            break;
        }
        o.made += got;
        digest.add(out.data(), got * v.channels);
        if (output)
            output->insert(output->end(), out.data(), out.data() + got * v.channels);
    }
    o.used = supply.handed;
    o.fnv = digest.value();
    src_delete(state);
    return o;
}

// Fields are gathered by key before any is read, so their order on the line is free, a repeated
// key keeps its last value and an unknown one is ignored. Only the id is tied to its place, as the
// first word.
Vector parse_line(const std::string &line) {
    std::istringstream words(line);
    Vector v;
    words >> v.id;
    std::map<std::string, std::string> field;
    std::string word;
    while (words >> word) {
        if (word == ":")
            continue;
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("no key=value in '" + word + "'");
        field[word.substr(0, eq)] = word.substr(eq + 1);
    }
    auto get = [&](const char *key) -> const std::string & {
        const auto it = field.find(key);
        if (it == field.end())
            throw std::runtime_error(std::string("missing ") + key);
        return it->second;
    };
    auto integer = [&](const char *key) {
        const std::string &text = get(key);
        char *end = nullptr;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        // The first test catches text with no number at all, the second trailing characters, as in
        // "12x".
        if (end == text.c_str() || *end != '\0')
            throw std::runtime_error(std::string("bad number for ") + key);
        return n;
    };
    auto real = [&](const char *key) {
        const std::string &text = get(key);
        char *end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0')
            throw std::runtime_error(std::string("bad number for ") + key);
        return d;
    };
    const std::string &mode = get("mode");
    if (mode != "push" && mode != "pull")
        throw std::runtime_error("bad mode " + mode);
    v.pull = mode == "pull";
    v.converter = static_cast<int>(integer("conv"));
    v.channels = static_cast<int>(integer("ch"));
    v.frames = static_cast<long>(integer("frames"));
    v.seed = static_cast<std::uint32_t>(integer("seed"));
    v.r0 = real("r0");
    v.r1 = real("r1");
    v.in_block = static_cast<long>(integer("inblock"));
    v.out_cap = static_cast<long>(integer("outcap"));
    // A stream of 0 frames is allowed: its first push call already has end_of_input set.
    if (v.channels < 1 || v.frames < 0 || v.in_block < 1 || v.out_cap < 1)
        throw std::runtime_error("counts out of range");
    v.expected.err = static_cast<int>(integer("err"));
    v.expected.calls = static_cast<long>(integer("calls"));
    v.expected.used = static_cast<long>(integer("used"));
    v.expected.made = static_cast<long>(integer("made"));
    const std::string &fnv = get("fnv");
    char *end = nullptr;
    v.expected.fnv = std::strtoull(fnv.c_str(), &end, 16);
    // An empty text needs its own test, since strtoull would stop at the terminator and pass it as
    // 0.
    if (fnv.empty() || *end != '\0')
        throw std::runtime_error("bad digest");
    return v;
}

}  // namespace

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    // Sixteen hex digits, padded with zeros, and the terminator.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016" PRIx64, o.fnv);
    return os << "err=" << o.err << " calls=" << o.calls << " used=" << o.used << " made=" << o.made
              << " fnv=" << digest;
}

std::ostream &operator<<(std::ostream &os, const Vector &v) {
    return os << v.id << (v.pull ? " pull" : " push") << " conv=" << v.converter << " ch=" << v.channels
              << " frames=" << v.frames;
}

std::vector<Vector> load_vectors(const std::string &path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::vector<Vector> all;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // The blank test comes first, so line[0] is read only from a line that has characters.
        // Counting \r as blank also skips the empty lines of a CRLF file.
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#')
            continue;
        try {
            all.push_back(parse_line(line));
        } catch (const std::runtime_error &e) {
            // Skipped lines are counted too, so the number matches the line in the file.
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return all;
}

std::vector<Vector> vectors_of(const std::vector<Vector> &all, std::initializer_list<int> converters) {
    std::vector<Vector> some;
    for (const Vector &v : all)
        if (std::find(converters.begin(), converters.end(), v.converter) != converters.end())
            some.push_back(v);
    return some;
}

std::vector<float> vector_signal(const Vector &v) {
    std::vector<std::uint32_t> x(static_cast<std::size_t>(v.channels));
    for (int c = 0; c < v.channels; ++c)
        x[static_cast<std::size_t>(c)] = v.seed * 1000003u + static_cast<std::uint32_t>(c) * 7919u + 12345u;
    std::vector<float> s;
    s.reserve(static_cast<std::size_t>(v.frames * v.channels));
    for (long i = 0; i < v.frames; ++i) {
        // One generator per channel, stepped in turn, gives interleaved frames. The step comes
        // before the sample, so the starting value itself is not output. The scale keeps samples
        // within -0.5 to 0.5: a state of 0x40000000 gives 0.25, 0xC0000000 gives -0.25.
        for (auto &state : x) {
            state = state * 1664525u + 1013904223u;
            s.push_back(static_cast<float>(static_cast<std::int32_t>(state)) * 0x1p-32f);
        }
    }
    return s;
}

Outcome replay(const Vector &v, const std::function<void(SRC_STATE *)> &prepare,
               std::vector<float> *output) {
    const std::vector<float> in = vector_signal(v);
    return v.pull ? replay_pull(v, in, prepare, output) : replay_push(v, in, prepare, output);
}

// Takes samples, not frames, so callers multiply by the channel count.
std::uint64_t fnv_digest(const float *samples, long count) {
    Digest digest;
    digest.add(samples, count);
    return digest.value();
}
