// The table that every converter of a quality shares (its phase-major copy)
// is built by the first converter of the quality. Its allocation can fail
// like any other: creation must then report SRC_E_NOMEM and free what it
// had, a later creation must build it after all, and once built it is
// allocated never again, neither by creation nor by clone. A program of its
// own, so that no converter has been created before.
#include <gtest/gtest.h>

#include <string>

#include "failing_memory.h"
#include "quilvane.h"
#include "sinc/table_phases.h"

namespace {

TEST(SharedTableFailure, IsReportedThenBuiltOnceForEveryQuality) {
    // Where the build has no shared table, no block outlives its converter.
    const long shared = kSincHasPhases ? 1 : 0;
    // Qualities have a table each, so each starts unbuilt here.
    for (int id = SRC_CONV_SINC_BEST; id <= SRC_CONV_SINC_FASTEST; ++id) {
        SCOPED_TRACE("converter " + std::to_string(id));
        const long live_before = failing_memory::live();
        bool failed_unbuilt = false, failed_built = false;
        SRC_STATE *s = nullptr;
        for (long n = 1; n < 64; ++n) {
            failing_memory::arm(n);
            int error = -1;
            s = src_new(id, 2, &error);
            if (s != nullptr)
                break;
            EXPECT_EQ(error, SRC_E_NOMEM);
            EXPECT_EQ(failing_memory::requests(), n) << "kept allocating after a failure";
            // Nothing is left but, once built, the shared table.
            const long left = failing_memory::live() - live_before;
            if (left == 0) {
                EXPECT_FALSE(failed_built) << "the shared table was freed again";
                failed_unbuilt = true;
            } else {
                EXPECT_EQ(left, shared) << "leaked after a failed creation";
                failed_built = true;
            }
        }
        ASSERT_NE(s, nullptr);
        const long first = failing_memory::requests();
        // Failures came both before the table existed and after (so its own
        // failing allocation was among them, reported as SRC_E_NOMEM).
        EXPECT_TRUE(failed_unbuilt);
        EXPECT_EQ(failed_built, shared == 1);

        // Built once: another converter and a clone allocate only their own.
        failing_memory::arm(0);
        SRC_STATE *other = src_new(id, 2, nullptr);
        ASSERT_NE(other, nullptr);
        const long own = failing_memory::requests();
        // The first success built the table only where no failure had.
        EXPECT_EQ(own, first - (failed_built ? 0 : shared));
        failing_memory::arm(0);
        SRC_STATE *copy = src_clone(other, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(failing_memory::requests(), own);

        src_delete(copy);
        src_delete(other);
        src_delete(s);
        failing_memory::arm(0);
        EXPECT_EQ(failing_memory::live() - live_before, shared) << "the shared table is kept for the process";
    }
}

}  // namespace
