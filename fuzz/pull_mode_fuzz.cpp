// Pull mode under a supply function that hands out chunks of random size,
// and sometimes negative counts, a null pointer or the end of the input.
// Each chunk is freed as soon as the contract allows (the next supply call,
// or a reset), so a read of stale input shows up as a use after free. After
// every read: a count within 0..frames, nothing written past the buffer,
// the supply function not called when the read is refused, the supplied
// input unchanged, the object back in pull mode, and no endless loop.
#include <algorithm>
#include <climits>
#include <memory>

#include "fuzz_common.h"
#include "reused_memory.h"

namespace {

using fuzz::GuardedOutput;

// Far more supply calls than any one read of these sizes could need; a
// read that goes past it has lost its way.
constexpr long kMaxSupplyCallsPerRead = 200000;
// Output samples per fuzz input, so that slow inputs stay far from a timeout.
constexpr long kOutputBudget = 1L << 16;

struct Chunk {
    std::vector<float> samples;
    std::vector<float> copy;  // to prove the library only read it
};

struct Feed {
    FuzzedDataProvider *in = nullptr;
    int channels = 1;
    std::unique_ptr<Chunk> current;
    std::vector<std::unique_ptr<Chunk>> kept;  // once a clone shares the feed
    bool keep_all = false;
    long calls = 0;
    long total_frames = 0;
    bool hostile_when_empty = false;  // once the input runs out: -1 forever, else 0

    void retire() {
        if (!current)
            return;
        FUZZ_CHECK(std::memcmp(current->samples.data(), current->copy.data(),
                               current->samples.size() * sizeof(float)) == 0);
        if (keep_all)
            kept.push_back(std::move(current));
        current.reset();
    }
};

long supply(void *opaque, float **data) {
    auto *f = static_cast<Feed *>(opaque);
    FUZZ_CHECK(data != nullptr && *data != nullptr);  // preset to the scratch location
    FUZZ_CHECK(++f->calls <= kMaxSupplyCallsPerRead);
    f->retire();
    FuzzedDataProvider &in = *f->in;
    if (in.remaining_bytes() == 0 || f->total_frames * f->channels > (1L << 18))
        return f->hostile_when_empty ? -1 : 0;
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return 0;
    case 1: return -in.ConsumeIntegralInRange<long>(1, 5);
    case 2: return LONG_MIN;
    case 3:  // a count with a null pointer
        *data = nullptr;
        return in.ConsumeIntegralInRange<long>(1, 64);
    default: {
        const long frames = in.ConsumeIntegralInRange<long>(1, in.ConsumeBool() ? 16 : 1024);
        f->current = std::make_unique<Chunk>();
        f->current->samples.resize(static_cast<size_t>(frames) * f->channels);
        fuzz::fill_samples(in, f->current->samples.data(), f->current->samples.size());
        f->current->copy = f->current->samples;
        f->total_frames += frames;
        *data = f->current->samples.data();
        return frames;
    }
    }
}

long pick_wanted(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: return -in.ConsumeIntegralInRange<long>(0, 5);
    case 1: return LONG_MIN;
    case 2: return in.ConsumeIntegralInRange<long>(1, 4096);
    default: return in.ConsumeIntegralInRange<long>(1, 200);
    }
}

// One read with every check a host relies on.
void checked_read(SRC_STATE *state, Feed &feed, FuzzedDataProvider &in, int channels, long &out_budget) {
    long wanted = pick_wanted(in);
    if (wanted > 0) {
        wanted = std::min(wanted, std::max(1L, out_budget / channels));
        out_budget -= wanted * channels;
    }
    const double ratio = fuzz::pick_ratio(in);
    const bool null_out = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    GuardedOutput out(wanted > 0 ? static_cast<size_t>(wanted) * channels : 0);
    const int before = src_error(state);
    feed.calls = 0;
    const long got = src_callback_read(state, ratio, wanted, null_out ? nullptr : out.data());
    FUZZ_CHECK(out.guards_intact());
    FUZZ_CHECK(got >= 0);
    FUZZ_CHECK(got <= (wanted > 0 ? wanted : 0));
    FUZZ_CHECK(fuzz::is_defined_code(src_error(state)));
    if (wanted < 1) {
        FUZZ_CHECK(got == 0 && feed.calls == 0 && src_error(state) == before);
    } else if (!src_is_valid_ratio(ratio)) {
        FUZZ_CHECK(got == 0 && feed.calls == 0 && src_error(state) == SRC_E_RATIO_RANGE);
    } else if (null_out) {
        FUZZ_CHECK(got == 0);
        FUZZ_CHECK(src_error(state) != SRC_E_OK);
    }
    // The brief switch to push mode inside the read is undone on every path.
    SRC_DATA d{};
    FUZZ_CHECK(src_process(state, &d) == SRC_E_MODE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    reused_memory::next_input();
    FuzzedDataProvider in(data, size);
    const int id = fuzz::pick_converter(in);
    const int channels = fuzz::pick_channels(in);
    Feed feed;
    feed.in = &in;
    feed.channels = channels > 0 ? channels : 1;
    feed.hostile_when_empty = in.ConsumeBool();

    int error = -7;
    if (in.ConsumeIntegralInRange<int>(0, 31) == 0) {
        FUZZ_CHECK(src_callback_new(nullptr, id, channels, &error, &feed) == nullptr);
        FUZZ_CHECK(error == SRC_E_CALLBACK_ARG);
        return 0;
    }
    SRC_STATE *state = src_callback_new(supply, id, channels, &error, &feed);
    const bool valid = static_cast<unsigned>(id) <= 4u && channels >= 1 && (id > 2 || channels <= 128);
    if (!valid) {
        FUZZ_CHECK(state == nullptr && error != SRC_E_OK && fuzz::is_defined_code(error));
        return 0;
    }
    FUZZ_CHECK(state != nullptr && error == SRC_E_OK);

    long out_budget = kOutputBudget;
    for (int op = 0; op < 48 && in.remaining_bytes() > 0 && out_budget > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
            FUZZ_CHECK(src_reset(state) == SRC_E_OK);
            FUZZ_CHECK(src_error(state) == SRC_E_OK);
            feed.retire();  // after a reset the library holds no pointer into it
            break;
        case 1: {
            const double r = fuzz::pick_ratio(in);
            FUZZ_CHECK(src_set_ratio(state, r) == (src_is_valid_ratio(r) ? SRC_E_OK : SRC_E_RATIO_RANGE));
            break;
        }
        case 2: {
            // A clone reads through the same supply function; from now on no
            // chunk is freed, since either object may still point into it.
            feed.keep_all = true;
            SRC_STATE *copy = src_clone(state, nullptr);
            FUZZ_CHECK(copy != nullptr);
            for (int i = in.ConsumeIntegralInRange<int>(0, 3); i > 0; --i)
                checked_read(copy, feed, in, channels, out_budget);
            src_delete(copy);
            break;
        }
        default:
            checked_read(state, feed, in, channels, out_budget);
            break;
        }
    }
    src_delete(state);
    feed.retire();
    return 0;
}
