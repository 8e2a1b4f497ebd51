// Drives one converter through a sequence of public calls decoded from the
// fuzz input, checking after each call what a host relies on: codes among
// the defined ones, counts within their bounds, nothing written outside the
// output area (nor anything at all by a refused block), the input left as it
// was, and a clone that continues exactly as the object it was taken from.
#include <algorithm>
#include <climits>
#include <memory>

#include "fuzz_common.h"
#include "sinc/sinc_state.h"

namespace {

using fuzz::GuardedOutput;

constexpr long kUnsetCount = 0x5eed;      // what the caller leaves in the result counts
// Input and output samples per fuzz input: the work of a sinc converter
// grows with both, and a slow input must not pass for a hang.
constexpr size_t kWorkBudget = 1u << 18;
constexpr size_t kOutputBudget = 1u << 16;

bool creation_ok(int id, int channels) {
    if (static_cast<unsigned>(id) > 4u || channels < 1)
        return false;
    return id > 2 || channels <= 128;
}

int creation_code(int id, int channels) {
    if (static_cast<unsigned>(id) > 4u)
        return SRC_E_BAD_CONVERTER;
    return creation_ok(id, channels) ? SRC_E_OK : SRC_E_CHANNELS;
}

// The overlap rule of the block checks: only the lower area's extent counts.
bool overlaps(const float *in, long in_frames, const float *out, long out_frames, int channels) {
    const auto a = reinterpret_cast<uintptr_t>(in);
    const auto b = reinterpret_cast<uintptr_t>(out);
    if (a < b)
        return a + static_cast<uintptr_t>(in_frames) * channels * sizeof(float) > b;
    return b + static_cast<uintptr_t>(out_frames) * channels * sizeof(float) > a;
}

long pick_frames(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return -in.ConsumeIntegralInRange<long>(1, 3);
    case 1: return LONG_MIN;
    case 2: return 0;
    case 3: return in.ConsumeIntegralInRange<long>(0, 16384);
    case 4: return in.ConsumeIntegralInRange<long>(0, 4096);
    default: return in.ConsumeIntegralInRange<long>(0, 300);
    }
}

// One block, laid out in one allocation so that the two areas can be made
// to overlap; the copies for a clone keep the same layout.
struct Block {
    std::vector<float> input;   // in_frames x channels samples, exactly
    long in_frames = 0, out_frames = 0;
    long in_offset = 0;         // input start within the shared area, in samples, for overlap
    bool shared = false;        // input and output inside one area
    bool null_in = false, null_out = false;
    int end_of_input = 0;
    double ratio = 1.0;
};

struct Outcome {
    int code;
    long used, made, in_frames, out_frames;
    std::vector<float> output;  // the whole output area after the call
};

Outcome run_block(SRC_STATE *state, const Block &b, int channels) {
    const size_t in_samples = b.in_frames > 0 ? static_cast<size_t>(b.in_frames) * channels : 0;
    const size_t out_samples = b.out_frames > 0 ? static_cast<size_t>(b.out_frames) * channels : 0;
    SRC_DATA d{};
    std::unique_ptr<GuardedOutput> area;
    std::vector<float> in_copy(b.input);
    if (b.shared) {
        // Input copied into the output area at an offset chosen by the fuzz input.
        area = std::make_unique<GuardedOutput>(std::max(out_samples, b.in_offset + in_samples));
        std::copy(b.input.begin(), b.input.end(), area->data() + b.in_offset);
        d.data_in = area->data() + b.in_offset;
    } else {
        area = std::make_unique<GuardedOutput>(out_samples);
        static const float dummy = 0.0f;
        d.data_in = in_samples ? in_copy.data() : (b.null_in ? nullptr : &dummy);
    }
    d.data_out = b.null_out ? nullptr : area->data();
    if (b.null_in)
        d.data_in = nullptr;
    d.in_frames = b.in_frames;
    d.out_frames = b.out_frames;
    d.in_frames_used = kUnsetCount;
    d.out_frames_made = kUnsetCount;
    d.end_of_input = b.end_of_input;
    d.ratio = b.ratio;

    // What the frame's own checks must answer, before any converter runs.
    int expect = -1;
    if (d.data_in == nullptr && d.in_frames > 0)
        expect = SRC_E_NULL_DATA_PTR;
    else if (d.data_out == nullptr && d.out_frames > 0)
        expect = SRC_E_NULL_DATA_PTR;
    else if (!src_is_valid_ratio(d.ratio))
        expect = SRC_E_RATIO_RANGE;
    else if (overlaps(d.data_in, std::max(0L, d.in_frames), d.data_out, std::max(0L, d.out_frames),
                      channels))
        expect = SRC_E_OVERLAP;

    Outcome r;
    r.code = src_process(state, &d);
    FUZZ_CHECK(fuzz::is_defined_code(r.code));
    FUZZ_CHECK(area->guards_intact());
    // The input is read-only to the library, whatever the layout.
    if (in_samples != 0 && d.data_in != nullptr)
        FUZZ_CHECK(std::memcmp(d.data_in, b.input.data(), in_samples * sizeof(float)) == 0);
    // In a shared area, the floats between the output capacity and the input
    // belong to neither and must keep the pattern.
    if (b.shared) {
        for (size_t i = out_samples; i < static_cast<size_t>(b.in_offset); ++i) {
            uint32_t bits;
            std::memcpy(&bits, area->data() + i, sizeof bits);
            FUZZ_CHECK(bits == GuardedOutput::kPattern);
        }
    }
    if (expect >= 0) {
        FUZZ_CHECK(r.code == expect);
        // A refused block is not converted: result counts and output untouched.
        FUZZ_CHECK(d.in_frames_used == kUnsetCount && d.out_frames_made == kUnsetCount);
        {
            const size_t untouched = b.shared ? std::min<size_t>(out_samples, b.in_offset) : out_samples;
            for (size_t i = 0; i < untouched; ++i) {
                uint32_t bits;
                std::memcpy(&bits, area->data() + i, sizeof bits);
                FUZZ_CHECK(bits == GuardedOutput::kPattern);
            }
        }
    } else {
        // Valid block on a valid object: the converter has nothing to refuse.
        FUZZ_CHECK(r.code == SRC_E_OK);
        FUZZ_CHECK(d.in_frames >= 0 && d.out_frames >= 0);
        FUZZ_CHECK(d.in_frames == std::max(0L, b.in_frames));
        FUZZ_CHECK(d.out_frames == std::max(0L, b.out_frames));
        FUZZ_CHECK(0 <= d.in_frames_used && d.in_frames_used <= d.in_frames);
        FUZZ_CHECK(0 <= d.out_frames_made && d.out_frames_made <= d.out_frames);
    }
    r.used = d.in_frames_used;
    r.made = d.out_frames_made;
    r.in_frames = d.in_frames;
    r.out_frames = d.out_frames;
    r.output.assign(area->data(), area->data() + area->samples());
    return r;
}

// Bit for bit, except that any two NaNs match: which NaN an invalid
// operation yields (its sign, its payload) is the instruction set's choice,
// and the kernels use different instructions for the same arithmetic.
bool same_bits(const std::vector<float> &a, const std::vector<float> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t x, y;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        if (x != y && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    }
    return true;
}

Block make_block(FuzzedDataProvider &in, int channels, size_t &budget, size_t &out_budget, bool drain) {
    Block b;
    b.in_frames = drain ? 0 : pick_frames(in);
    b.out_frames = pick_frames(in);
    // Keep the total work of one fuzz input bounded.
    const size_t per_frame = static_cast<size_t>(channels);
    if (b.in_frames > 0 && static_cast<size_t>(b.in_frames) * per_frame > budget)
        b.in_frames = static_cast<long>(budget / per_frame);
    if (b.in_frames > 0)
        budget -= static_cast<size_t>(b.in_frames) * per_frame;
    if (b.out_frames > 0 && static_cast<size_t>(b.out_frames) * per_frame > out_budget)
        b.out_frames = static_cast<long>(out_budget / per_frame);
    if (b.out_frames > 0)
        out_budget -= static_cast<size_t>(b.out_frames) * per_frame;
    b.ratio = fuzz::pick_ratio(in);
    b.end_of_input = drain ? 1 : (in.ConsumeIntegralInRange<int>(0, 7) == 0);
    const int layout = in.ConsumeIntegralInRange<int>(0, 31);
    b.null_in = layout == 1 || (layout == 2 && b.in_frames <= 0);
    b.null_out = layout == 3 || (layout == 4 && b.out_frames <= 0);
    if (layout == 5 || layout == 6) {
        b.shared = true;
        const long out_samples = std::max(0L, b.out_frames) * channels;
        b.in_offset = in.ConsumeIntegralInRange<long>(0, out_samples + channels);
    }
    if (b.in_frames > 0) {
        b.input.resize(static_cast<size_t>(b.in_frames) * channels);
        fuzz::fill_samples(in, b.input.data(), b.input.size());
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int id = fuzz::pick_converter(in);
    const int channels = fuzz::pick_channels(in);
    const bool want_error = in.ConsumeBool();
    int error = -7;
    SRC_STATE *state = src_new(id, channels, want_error ? &error : nullptr);
    if (!creation_ok(id, channels)) {
        FUZZ_CHECK(state == nullptr);
        FUZZ_CHECK(!want_error || error == creation_code(id, channels));
        FUZZ_CHECK(want_error || error == -7);
        SRC_DATA d{};
        FUZZ_CHECK(src_simple(&d, id, channels) == creation_code(id, channels));
        FUZZ_CHECK(d.end_of_input == 0);
        return 0;
    }
    FUZZ_CHECK(state != nullptr);
    FUZZ_CHECK(!want_error || error == SRC_E_OK);
    // The sinc converters have several kernels that must give the same bits;
    // the object takes one chosen here, a clone may take another.
    if (id <= 2)
        sinc_select_kernel(state, in.ConsumeIntegralInRange<int>(0, SINC_KERNEL_PATHS - 1));
    FUZZ_CHECK(src_get_channels(state) == channels);
    FUZZ_CHECK(src_error(state) == SRC_E_OK);

    SRC_STATE *twin = nullptr;  // a clone, given every later call too
    size_t budget = kWorkBudget, out_budget = kOutputBudget;
    for (int op = 0; op < 64 && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: case 1: case 2: case 3: case 4: case 5: {
            const Block b = make_block(in, channels, budget, out_budget, false);
            const Outcome a = run_block(state, b, channels);
            if (twin != nullptr) {
                const Outcome t = run_block(twin, b, channels);
                FUZZ_CHECK(a.code == t.code && a.used == t.used && a.made == t.made);
                FUZZ_CHECK(same_bits(a.output, t.output));
            }
            break;
        }
        case 6: {  // drain: end of input with nothing more offered
            const Block b = make_block(in, channels, budget, out_budget, true);
            const Outcome a = run_block(state, b, channels);
            if (twin != nullptr) {
                const Outcome t = run_block(twin, b, channels);
                FUZZ_CHECK(a.code == t.code && a.used == t.used && a.made == t.made);
                FUZZ_CHECK(same_bits(a.output, t.output));
            }
            break;
        }
        case 7: {
            const double r = fuzz::pick_ratio(in);
            const int want = src_is_valid_ratio(r) ? SRC_E_OK : SRC_E_RATIO_RANGE;
            FUZZ_CHECK(src_set_ratio(state, r) == want);
            if (twin != nullptr)
                FUZZ_CHECK(src_set_ratio(twin, r) == want);
            break;
        }
        case 8:
            FUZZ_CHECK(src_reset(state) == SRC_E_OK);
            FUZZ_CHECK(src_error(state) == SRC_E_OK);
            if (twin != nullptr)
                FUZZ_CHECK(src_reset(twin) == SRC_E_OK);
            break;
        case 9: {
            src_delete(twin);
            int e = -7;
            twin = src_clone(state, in.ConsumeBool() ? &e : nullptr);
            FUZZ_CHECK(twin != nullptr && (e == -7 || e == SRC_E_OK));
            FUZZ_CHECK(src_get_channels(twin) == channels);
            FUZZ_CHECK(src_error(twin) == src_error(state));
            if (id <= 2 && in.ConsumeBool())
                sinc_select_kernel(twin, in.ConsumeIntegralInRange<int>(0, SINC_KERNEL_PATHS - 1));
            // A clone of the clone stands in for it half of the time.
            if (in.ConsumeBool()) {
                SRC_STATE *second = src_clone(twin, nullptr);
                FUZZ_CHECK(second != nullptr);
                src_delete(twin);
                twin = second;
            }
            break;
        }
        case 10: {
            // Pull-mode reading of a push-mode object is refused and recorded.
            float out[8];
            FUZZ_CHECK(src_callback_read(state, 1.0, 1, out) == 0);
            FUZZ_CHECK(src_error(state) == SRC_E_MODE);
            if (twin != nullptr) {
                FUZZ_CHECK(src_callback_read(twin, 1.0, 1, out) == 0);
                FUZZ_CHECK(src_error(twin) == SRC_E_MODE);
            }
            break;
        }
        default: {
            // Calls without an object or block answer fixed codes and touch nothing.
            SRC_DATA d{};
            FUZZ_CHECK(src_process(nullptr, &d) == SRC_E_NULL_STATE);
            FUZZ_CHECK(src_process(state, nullptr) == SRC_E_NULL_DATA);
            FUZZ_CHECK(src_reset(nullptr) == SRC_E_NULL_STATE);
            FUZZ_CHECK(src_set_ratio(nullptr, 1.0) == SRC_E_NULL_STATE);
            int e = -7;
            FUZZ_CHECK(src_clone(nullptr, &e) == nullptr && e == SRC_E_NULL_STATE);
            FUZZ_CHECK(src_get_channels(nullptr) == -2 && src_error(nullptr) == SRC_E_OK);
            break;
        }
        }
        if (twin != nullptr)
            FUZZ_CHECK(src_error(twin) == src_error(state));
        FUZZ_CHECK(fuzz::is_defined_code(src_error(state)));
    }

    // One-call form on the same converter with a last block.
    if (in.remaining_bytes() > 0) {
        Block b = make_block(in, channels, budget, out_budget, false);
        b.shared = false;
        GuardedOutput out(b.out_frames > 0 ? static_cast<size_t>(b.out_frames) * channels : 0);
        SRC_DATA d{};
        d.data_in = b.input.empty() ? nullptr : b.input.data();
        d.in_frames = b.input.empty() ? 0 : b.in_frames;
        d.data_out = out.data();
        d.out_frames = b.out_frames;
        d.ratio = b.ratio;
        const int code = src_simple(&d, id, channels);
        FUZZ_CHECK(fuzz::is_defined_code(code));
        FUZZ_CHECK(out.guards_intact());
        FUZZ_CHECK(d.end_of_input == 1);
        if (code == SRC_E_OK) {
            FUZZ_CHECK(0 <= d.in_frames_used && d.in_frames_used <= d.in_frames);
            FUZZ_CHECK(0 <= d.out_frames_made && d.out_frames_made <= d.out_frames);
        } else {
            FUZZ_CHECK(code == SRC_E_RATIO_RANGE && !src_is_valid_ratio(b.ratio));
        }
    }

    src_delete(twin);
    FUZZ_CHECK(src_delete(state) == nullptr);
    return 0;
}
