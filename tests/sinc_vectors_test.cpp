// Reference vectors of the three sinc converters, replayed exactly: counts
// of calls, frames used and made, and the digest of every output sample, in
// push and pull mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "quilvane.h"
#include "vector_replay.h"

namespace {

const std::string vectors_file = std::string(QUILVANE_TEST_DATA_DIR) + "/vectors.txt";

// Vectors whose streams end where the zero tail does not fit behind the
// last block. Their reference output stops short of the end of the stream;
// this library gives the missing frames too. They are replayed below with
// the reference frames checked as an exact prefix of the output.
const std::set<std::string> tail_that_did_not_fit = {"v26"};

std::vector<Vector> sinc_vectors() {
    try {
        return vectors_of(load_vectors(vectors_file), {SRC_CONV_SINC_BEST, SRC_CONV_SINC_MEDIUM,
                                                       SRC_CONV_SINC_FASTEST});
    } catch (const std::exception &) {
        return {};
    }
}

std::vector<Vector> exact_vectors() {
    std::vector<Vector> v = sinc_vectors();
    std::erase_if(v, [](const Vector &x) { return tail_that_did_not_fit.count(x.id) != 0; });
    return v;
}

std::vector<Vector> longer_vectors() {
    std::vector<Vector> v = sinc_vectors();
    std::erase_if(v, [](const Vector &x) { return tail_that_did_not_fit.count(x.id) == 0; });
    return v;
}

std::string vector_name(const ::testing::TestParamInfo<Vector> &info) { return info.param.id; }

class SincReferenceVector : public ::testing::TestWithParam<Vector> {};

TEST_P(SincReferenceVector, GivesItsCountsAndDigest) {
    const Vector &v = GetParam();
    EXPECT_EQ(replay(v), v.expected) << v;
}

INSTANTIATE_TEST_SUITE_P(Sinc, SincReferenceVector, ::testing::ValuesIn(exact_vectors()), vector_name);

class SincLongerVector : public ::testing::TestWithParam<Vector> {};

// The reference's frames must be the first frames of the output, to the bit,
// and the frames after them reach the end of the stream.
TEST_P(SincLongerVector, ReferenceFramesArePrefixOfTheWholeStream) {
    const Vector &v = GetParam();
    std::vector<float> all;
    const Outcome o = replay(v, {}, &all);
    EXPECT_EQ(o.err, v.expected.err);
    EXPECT_EQ(o.calls, v.expected.calls);
    EXPECT_EQ(o.used, v.expected.used);
    ASSERT_GT(o.made, v.expected.made) << v;
    ASSERT_EQ(all.size(), static_cast<std::size_t>(o.made * v.channels));
    EXPECT_EQ(fnv_digest(all.data(), v.expected.made * v.channels), v.expected.fnv) << v;
    // The ratio of these vectors is constant: the stream gives one frame per
    // 1 / ratio input frames up to its end.
    ASSERT_EQ(v.r0, v.r1);
    EXPECT_NEAR(static_cast<double>(o.made), v.frames * v.r0, 1.0) << v;
}

INSTANTIATE_TEST_SUITE_P(Sinc, SincLongerVector, ::testing::ValuesIn(longer_vectors()), vector_name);

// Guards the instantiations above against an empty or unreadable file, which
// would otherwise replay nothing and pass.
TEST(SincVectorFile, HasVectorsOfEveryQualityInBothModes) {
    const std::vector<Vector> all = sinc_vectors();
    bool quality[3] = {}, push = false, pull = false;
    for (const Vector &v : all) {
        quality[v.converter] = true;
        (v.pull ? pull : push) = true;
    }
    EXPECT_TRUE(quality[0] && quality[1] && quality[2]);
    EXPECT_TRUE(push && pull);
    EXPECT_EQ(longer_vectors().size(), tail_that_did_not_fit.size());
}

}  // namespace
