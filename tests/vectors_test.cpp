// Reference vectors of the hold and linear converters, replayed exactly:
// counts of calls, frames used and made, and the digest of every output
// sample. Other converters' vectors get their own instantiation of
// ReferenceVector below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vector_replay.h"

namespace {

const std::string vectors_file = std::string(QUILVANE_TEST_DATA_DIR) + "/vectors.txt";

// Loaded once at registration; a file that cannot be read gives no
// parameters here and fails VectorFile.ReadsEveryLine below.
std::vector<Vector> vectors_for(std::initializer_list<int> converters) {
    try {
        return vectors_of(load_vectors(vectors_file), converters);
    } catch (const std::exception &) {
        return {};
    }
}

std::string vector_name(const ::testing::TestParamInfo<Vector> &info) { return info.param.id; }

class ReferenceVector : public ::testing::TestWithParam<Vector> {};

TEST_P(ReferenceVector, GivesItsCountsAndDigest) {
    const Vector &v = GetParam();
    EXPECT_EQ(replay(v), v.expected) << v;
}

INSTANTIATE_TEST_SUITE_P(HoldAndLinear, ReferenceVector,
                         ::testing::ValuesIn(vectors_for({3, 4})), vector_name);

TEST(VectorFile, ReadsEveryLine) {
    std::vector<Vector> all;
    ASSERT_NO_THROW(all = load_vectors(vectors_file));
    ASSERT_FALSE(all.empty());
    EXPECT_FALSE(vectors_of(all, {3, 4}).empty());
}

}  // namespace
