// Random ratios in the tests pass through valid_ratio: a generator that slips
// out of range (a NaN, an infinity, a value past either end) would otherwise
// test the library's refusal instead of the conversion it names, and pass.
#ifndef QUILVANE_TESTS_VALID_RATIO_H
#define QUILVANE_TESTS_VALID_RATIO_H

#include <gtest/gtest.h>

#include "quilvane.h"

inline double valid_ratio(double ratio) {
    if (!src_is_valid_ratio(ratio))
        ADD_FAILURE() << "the test made an invalid ratio: " << ratio;
    return ratio;
}

#endif
