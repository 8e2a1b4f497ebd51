// What every converter of a quality shares (the phase-major copy of its
// table) is built by the first converter of the quality and stays for the
// process. Tests that log each block an object allocates and frees start
// once it exists, so that they see the object's own blocks alone, whichever
// test runs first. (Its first build is tested on its own, in
// tests/nomem/shared_table_failure_test.cpp and concurrent_use_test.cpp.)
#include <gtest/gtest.h>

#include "quilvane.h"

namespace {

class SharedTablesBuilt : public testing::Environment {
  public:
    void SetUp() override {
        for (int id = SRC_CONV_SINC_BEST; id <= SRC_CONV_SINC_FASTEST; ++id)
            src_delete(src_new(id, 1, nullptr));
    }
};

const testing::Environment *const shared_tables_built = testing::AddGlobalTestEnvironment(new SharedTablesBuilt);

}  // namespace
