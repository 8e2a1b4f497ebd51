// The target the library is built for: on 32-bit Arm, ARMv7-A with VFP and
// the soft-float calling convention (doubles in core registers), as the
// armeabi-v7a ABI has it. A cross build whose flags were lost would still
// run, so the flags are checked where they take effect.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "quilvane.h"

#if defined(__arm__)
static_assert(__ARM_ARCH == 7 && __ARM_ARCH_PROFILE == 'A', "ARMv7-A expected");
static_assert(sizeof(long) == 4, "the frame counts are 32 bits wide on this target");
#if defined(__ARM_PCS_VFP)
#error "hard-float calling convention: armeabi-v7a passes doubles in core registers"
#endif
#if !defined(__ARM_FP) || !(__ARM_FP & 8)
#error "no double-precision VFP"
#endif
#endif

namespace {

// Calls into the built shared object itself, as a host program would, with
// doubles at the edges of the ratio range: a calling convention that differs
// between caller and library turns them into other numbers.
TEST(TargetAbi, DoublesAndTextsCrossTheSharedObjectIntact) {
    void *lib = dlopen(QUILVANE_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto *is_valid = reinterpret_cast<int (*)(double)>(dlsym(lib, "src_is_valid_ratio"));
    auto *strerror_of = reinterpret_cast<const char *(*)(int)>(dlsym(lib, "src_strerror"));
    auto *set_ratio = reinterpret_cast<int (*)(SRC_STATE *, double)>(dlsym(lib, "src_set_ratio"));
    ASSERT_NE(is_valid, nullptr);
    ASSERT_NE(strerror_of, nullptr);
    ASSERT_NE(set_ratio, nullptr);

    const struct {
        double ratio;
        int valid;
    } cases[] = {
        {SRC_RATIO_MIN, 1},
        {SRC_RATIO_MAX, 1},
        {std::nextafter(SRC_RATIO_MIN, 0.0), 0},
        {std::nextafter(SRC_RATIO_MAX, 512.0), 0},
        {1.0, 1},
        {0.0, 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_valid(c.ratio), c.valid) << c.ratio;
    // A double after a pointer argument: in core registers r2 and r3.
    auto *make = reinterpret_cast<SRC_STATE *(*)(int, int, int *)>(dlsym(lib, "src_new"));
    auto *release = reinterpret_cast<SRC_STATE *(*)(SRC_STATE *)>(dlsym(lib, "src_delete"));
    ASSERT_NE(make, nullptr);
    ASSERT_NE(release, nullptr);
    int code = -1;
    SRC_STATE *state = make(SRC_CONV_ZOH, 1, &code);
    ASSERT_NE(state, nullptr) << code;
    EXPECT_EQ(set_ratio(state, SRC_RATIO_MAX), SRC_E_OK);
    EXPECT_EQ(set_ratio(state, std::nextafter(SRC_RATIO_MAX, 512.0)), SRC_E_RATIO_RANGE);
    EXPECT_EQ(set_ratio(state, SRC_RATIO_MIN), SRC_E_OK);
    EXPECT_EQ(set_ratio(state, std::nextafter(SRC_RATIO_MIN, 0.0)), SRC_E_RATIO_RANGE);
    release(state);
    EXPECT_STREQ(strerror_of(SRC_E_OVERLAP), "Input and output data arrays overlap.");
    dlclose(lib);
}

}  // namespace
