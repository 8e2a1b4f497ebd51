// Creation, reset, copy and release of sinc converters, their name and
// description lookups, and the five operations tables.
#include "sinc/sinc_state.h"

#include <cmath>
#include <cstring>

#include "frame/memory.h"
#include "sinc/sinc_process.h"
#include "sinc/tables/coeff_table.h"

// Builds, resets, duplicates and frees the two-part converter object: a public SRC_STATE whose
// priv points at a SINC_STATE, which in turn owns the staging buffer and the weight cache.
// Creation picks the operations table by channel count and the coefficients by quality, then runs
// the reset as its last step. Later calls arrive through the operations table, whose address also
// serves to recognise a sinc object before priv is cast. Each table holds the same routine in both
// process slots, because that routine ramps the ratio itself.
const SRC_OPS sinc_ops_1ch = {sinc_process_1ch, sinc_process_1ch, sinc_clear, sinc_clone, sinc_release};
const SRC_OPS sinc_ops_2ch = {sinc_process_2ch, sinc_process_2ch, sinc_clear, sinc_clone, sinc_release};
const SRC_OPS sinc_ops_4ch = {sinc_process_4ch, sinc_process_4ch, sinc_clear, sinc_clone, sinc_release};
const SRC_OPS sinc_ops_6ch = {sinc_process_6ch, sinc_process_6ch, sinc_clear, sinc_clone, sinc_release};
const SRC_OPS sinc_ops_nch = {sinc_process_nch, sinc_process_nch, sinc_clear, sinc_clone, sinc_release};

namespace {

// Indexed directly by converter type, so the order must follow the type numbers, as in
// sinc_descriptions.
const char *const sinc_names[] = {
    "Best Sinc Interpolator",
    "Medium Sinc Interpolator",
    "Fastest Sinc Interpolator",
};

const char *const sinc_descriptions[] = {
    "Band limited sinc interpolation, best quality, 144dB SNR, 96% BW.",
    "Band limited sinc interpolation, medium quality, 121dB SNR, 90% BW.",
    "Band limited sinc interpolation, fastest, 97dB SNR, 80% BW.",
};

// The operations table of each count of SincRoutineChannelCounts, and the
// general one (0).
template <int N>
constexpr const SRC_OPS *kOpsOf = &sinc_ops_nch;
template <>
constexpr const SRC_OPS *kOpsOf<1> = &sinc_ops_1ch;
template <>
constexpr const SRC_OPS *kOpsOf<2> = &sinc_ops_2ch;
template <>
constexpr const SRC_OPS *kOpsOf<4> = &sinc_ops_4ch;
template <>
constexpr const SRC_OPS *kOpsOf<6> = &sinc_ops_6ch;

// Folds over the list at compile time: a count added to SincRoutineChannelCounts without a kOpsOf
// specialisation still yields the general table, and the build stops at the assertion below.
template <int... Counts>
constexpr bool each_has_its_table(ChannelCounts<Counts...>) {
    return ((kOpsOf<Counts> != &sinc_ops_nch) && ...);
}
static_assert(each_has_its_table(SincRoutineChannelCounts{}), "a count with a routine of its own has its table");

// Turns the run-time count into a template argument: 6 gives sinc_ops_6ch, while 3 is not in the
// list and gives sinc_ops_nch.
const SRC_OPS *ops_for(int channels) {
    return with_channel_count(SincRoutineChannelCounts{}, channels, []<int N>() { return kOpsOf<N>; });
}

// Whether an object is a sinc converter: only those have these tables.
bool is_sinc(const SRC_STATE *state) {
    // The test compares addresses, so a further operations table has to be added here too, or its
    // converters would be refused by sinc_select_kernel and report path -1.
    const SRC_OPS *ops = state->ops;
    return ops == &sinc_ops_1ch || ops == &sinc_ops_2ch || ops == &sinc_ops_4ch || ops == &sinc_ops_6ch ||
           ops == &sinc_ops_nch;
}

// The table of each quality, with the coefficient count that the table
// itself does not store.
struct TABLE_CHOICE {
    const float *coeffs;
    int coeff_count;
    int step;
};

TABLE_CHOICE table_for(int converter_type) {
    switch (converter_type) {
    case SRC_CONV_SINC_BEST: return {best_table.coeffs, BEST_TABLE_LEN, best_table.step};
    case SRC_CONV_SINC_MEDIUM: return {medium_table.coeffs, MEDIUM_TABLE_LEN, medium_table.step};
    // Any type other than best and medium lands here; the value is not checked.
    default: return {fastest_table.coeffs, FASTEST_TABLE_LEN, fastest_table.step};
    }
}

// Floats allocated for the buffer: the staging area and its guard.
std::size_t buffer_bytes(const SINC_STATE *priv, int channels) {
    // The result is in bytes, guard included: 8193 staged samples and 2 channels give 8195 floats,
    // 32780 bytes. Widening before the sum keeps the arithmetic out of int.
    return (static_cast<std::size_t>(priv->staging.buf_len) + static_cast<std::size_t>(channels)) * sizeof(float);
}

}  // namespace

int sinc_staging_len(int coeff_count, int step, int channels) {
    // x is one more than the reach in frames at the smallest ratio, 1/256.
    const double reach = static_cast<double>(coeff_count) / step;
    const int x = static_cast<int>(std::lrint(1.0 + reach * 256.0));
    // Picks the larger of 3 * x and 4096: 3 * 1365 is 4095, still short, and 3 * 1366 is 4098. For
    // example, 2560 entries at step 128 reach 20 frames, so x is 5121, base is 15363, and two
    // channels need 30727 samples.
    const int base = x > 1365 ? 3 * x : 4096;
    return base * channels + 1;
}

// Returns a converter ready for its first call, or null with the reason in *error, which is
// written on every path and so must not be null. Each failure frees what was allocated before it.
SRC_STATE *sinc_new(int converter_type, int channels, int *error) {
    if (channels > SINC_MAX_CHANNELS || channels < 1) {
        *error = SRC_E_CHANNELS;
        return nullptr;
    }
    auto *state = static_cast<SRC_STATE *>(mem_zalloc(sizeof(SRC_STATE)));
    if (state == nullptr) {
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    state->channels = channels;
    state->ops = ops_for(channels);

    auto *priv = static_cast<SINC_STATE *>(mem_zalloc(sizeof(SINC_STATE)));
    if (priv == nullptr) {
        mem_free(state);
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    priv->marker = SINC_MARKER;
    const TABLE_CHOICE table = table_for(converter_type);
    priv->coeffs = table.coeffs;
    // Interpolation at table position half_len also reads entry half_len + 1, which is the last
    // one of the table.
    priv->half_len = table.coeff_count - 2;
    priv->step = table.step;
    // Must be set before the allocation below, since buffer_bytes reads it.
    priv->staging.buf_len = sinc_staging_len(table.coeff_count, table.step, channels);

    priv->staging.buffer = static_cast<float *>(mem_zalloc(buffer_bytes(priv, channels)));
    if (priv->staging.buffer == nullptr) {
        mem_free(priv);
        mem_free(state);
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    // The cache's rows come with the first call that needs them (sinc_driver.h).
    priv->weights = sinc_weights_new(priv->half_len, priv->step, priv->coeffs, true);
    if (priv->weights == nullptr) {
        mem_free(priv->staging.buffer);
        mem_free(priv);
        mem_free(state);
        *error = SRC_E_NOMEM;
        return nullptr;
    }
    priv->kernel_path = sinc_kernel_chosen_path();
    priv->kernel = sinc_kernel_for(priv->kernel_path, channels);
    state->priv = priv;
    // Comes last because the reset reaches the buffer, its length and the weights through
    // state->priv, and the channel count through state.
    sinc_clear(state);
    *error = SRC_E_OK;
    return state;
}

// Returns the stream to its start but keeps the filter, the allocations and the chosen kernel.
void sinc_clear(SRC_STATE *state) {
    auto *priv = static_cast<SINC_STATE *>(state->priv);
    if (priv == nullptr)
        return;
    SINC_STAGING &area = priv->staging;
    area.buf_pos = 0;
    area.buf_end = 0;
    // -1 means that the end of the input has not been staged yet.
    area.buf_stop = -1;
    // The zeros stand for the silence before the first input sample.
    std::memset(area.buffer, 0, static_cast<std::size_t>(area.buf_len) * sizeof(float));
    // The guard begins right after the staging area and is one frame long.
    std::memset(area.buffer + area.buf_len, 0xAA, static_cast<std::size_t>(state->channels) * sizeof(float));
    // A new stream may have the cache blocks an earlier one was refused.
    sinc_weights_retry(priv->weights);
}

// Copies both records whole, then replaces the pointers the copy must own: buffer, weights and
// priv. The coefficient pointer stays shared, as no record owns it. The source is left unchanged,
// and null is returned if an allocation fails.
SRC_STATE *sinc_clone(SRC_STATE *state) {
    const auto *priv = static_cast<const SINC_STATE *>(state->priv);
    if (priv == nullptr)
        return nullptr;
    auto *copy = static_cast<SRC_STATE *>(mem_zalloc(sizeof(SRC_STATE)));
    if (copy == nullptr)
        return nullptr;
    *copy = *state;
    auto *copy_priv = static_cast<SINC_STATE *>(mem_zalloc(sizeof(SINC_STATE)));
    if (copy_priv == nullptr) {
        // Not through the operations: copy->priv is still the source's record.
        mem_free(copy);
        return nullptr;
    }
    *copy_priv = *priv;
    const std::size_t bytes = buffer_bytes(priv, state->channels);
    // Needs no zeroing, because the memcpy below fills every byte, guard included.
    copy_priv->staging.buffer = static_cast<float *>(mem_alloc(bytes));
    if (copy_priv->staging.buffer == nullptr) {
        mem_free(copy);
        mem_free(copy_priv);
        return nullptr;
    }
    std::memcpy(copy_priv->staging.buffer, priv->staging.buffer, bytes);
    copy_priv->weights = sinc_weights_clone(priv->weights);
    if (copy_priv->weights == nullptr) {
        mem_free(copy);
        mem_free(copy_priv->staging.buffer);
        mem_free(copy_priv);
        return nullptr;
    }
    // Until this line copy->priv refers to the source's record, so the failure paths above free
    // the pieces one by one; sinc_release would free the source's memory.
    copy->priv = copy_priv;
    return copy;
}

// Frees from the inside out, since the weights and buffer pointers are stored in the record freed
// after them. The state itself goes too, so the caller's pointer is dead afterwards.
void sinc_release(SRC_STATE *state) {
    if (state == nullptr)
        return;
    auto *priv = static_cast<SINC_STATE *>(state->priv);
    if (priv != nullptr) {
        sinc_weights_free(priv->weights);
        mem_free(priv->staging.buffer);
        mem_free(priv);
    }
    mem_free(state);
}

bool sinc_select_kernel(SRC_STATE *state, int path) {
    // The is_sinc test must precede the cast below: priv of another converter is not a SINC_STATE.
    if (state == nullptr || state->priv == nullptr || !is_sinc(state))
        return false;
    const sinc_kernel_fn kernel = sinc_kernel_for(path, state->channels);
    if (kernel == nullptr)
        return false;
    auto *priv = static_cast<SINC_STATE *>(state->priv);
    // Kernel and path change together, and only once the lookup has succeeded, so a refused path
    // leaves the old pair in use.
    priv->kernel = kernel;
    priv->kernel_path = path;
    return true;
}

int sinc_kernel_path_of(const SRC_STATE *state) {
    if (state == nullptr || state->priv == nullptr || !is_sinc(state))
        return -1;
    return static_cast<const SINC_STATE *>(state->priv)->kernel_path;
}

const char *sinc_name(int converter_type) {
    // As unsigned, a negative type becomes a huge number, so the single comparison rejects both
    // ends: -1 and 3 both give null.
    const auto id = static_cast<unsigned>(converter_type);
    return id < 3u ? sinc_names[id] : nullptr;
}

const char *sinc_description(int converter_type) {
    const auto id = static_cast<unsigned>(converter_type);
    return id < 3u ? sinc_descriptions[id] : nullptr;
}
