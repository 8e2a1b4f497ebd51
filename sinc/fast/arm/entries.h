// The table entries the Arm routes read where they compute weights: the
// converter's shared copy of its table, each entry in double beside its
// difference to the next (sinc/table_phases.h), so that a weight costs two
// loads and one multiply-add (VMLA rounds the product before the addition,
// as the plain kernel does) instead of two loads, a subtraction and two
// conversions.
#ifndef QUILVANE_SINC_FAST_ARM_ENTRIES_H
#define QUILVANE_SINC_FAST_ARM_ENTRIES_H

#if !defined(QUILVANE_SINC_WEIGHT_CACHE_H)
#error "include sinc/weight_cache.h first"
#endif

namespace {

using FastArmEntry = SINC_WIDE_ENTRY;

// The weight at a fraction of the way from an entry to the next.
inline double fast_arm_weight(const FastArmEntry *e, double fraction) {
    return e->below + fraction * e->diff;
}

// The entries of the table at coeffs, from the cache; null where there is
// no cache or it holds no copy of that table (then the generic routes
// compute the weights from the floats).
inline const FastArmEntry *fast_arm_entries(const SINC_WEIGHTS *cache, const float *coeffs) {
    if (cache == nullptr || !sinc_weights_has_phases(cache) || sinc_weights_phases_of(cache) != coeffs)
        return nullptr;
    return cache->phases->wide;
}

}  // namespace

#endif
