// The field tables exist for the whole run of every field test program.
#include <gtest/gtest.h>

#include "field/gf.h"

namespace {

class FieldTables : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(gf_tables_init(), 0); }
  void TearDown() override { gf_tables_free(); }
};

testing::Environment* const tables = testing::AddGlobalTestEnvironment(new FieldTables);

}  // namespace
