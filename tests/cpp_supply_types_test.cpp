// What a pull converter's supply function may return: blocks that outlive the
// call are taken, containers that die with it are refused when the program is
// compiled, since the converter would read them after they are freed.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

#include "quilvane.hpp"

namespace {

// pull_converter<F> refuses every F that is not a supply_function (a
// static_assert; tests/compile_fail shows a program refused).
template <class F>
concept makes_pull_converter = quilvane::supply_function<F>;

template <class Block>
struct Returns {
    Block operator()();
};

using Vector = std::vector<float>;

// Taken: spans, and references to containers someone else keeps alive.
static_assert(makes_pull_converter<Returns<std::span<const float>>>);
static_assert(makes_pull_converter<Returns<std::span<float>>>);
static_assert(makes_pull_converter<Returns<std::span<const float, 4>>>);
static_assert(makes_pull_converter<Returns<Vector &>>);
static_assert(makes_pull_converter<Returns<const Vector &>>);
static_assert(makes_pull_converter<Returns<std::array<float, 8> &>>);

// Refused: owning containers by value or as temporaries, and anything that
// is not a block of floats.
static_assert(!makes_pull_converter<Returns<Vector>>);
static_assert(!makes_pull_converter<Returns<const Vector>>);
static_assert(!makes_pull_converter<Returns<Vector &&>>);
static_assert(!makes_pull_converter<Returns<std::array<float, 8>>>);
static_assert(!makes_pull_converter<Returns<std::vector<double> &>>);
static_assert(!makes_pull_converter<Returns<const float *>>);
static_assert(!makes_pull_converter<int>);

// A supply that returns a reference to its own buffer converts like one that
// returns a span of it.
TEST(CppLayerSupplyTypes, AReferenceToAKeptContainerIsRead) {
    Vector block(64);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i);
    int calls = 0;
    quilvane::pull_converter by_ref(quilvane::converter_type::zoh, 1, [&]() -> const Vector & {
        static const Vector empty;
        return calls++ == 0 ? block : empty;
    });
    std::vector<float> out(200);
    const std::span<float> got = by_ref.read(out, 1.0);
    ASSERT_EQ(got.size(), 65u);  // hold lags its input by one frame
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(got[64], 63.0f);
}

}  // namespace
