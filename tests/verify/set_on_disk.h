// A recovery set for the tests of the checks: input files and PAR files
// written into a temporary folder, read back as verify reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/test_support.h"
#include "set/recovery_set.h"
#include "set/test_set.h"

class SetOnDisk : public ::testing::Test {
 protected:
  // Console in UTF-8; the named recovery file is set.pa3, the base
  // directory the folder.
  void SetUp() override;

  // Writes every input file of the set (a name ending in "/" is a folder).
  void write_inputs(const TestSet& set);
  // A file in the folder; name in "/" form.
  std::u16string path(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  // Reads the set up to its tables, as verify does before it checks the
  // recovery files; the set's run is run. False when a step failed.
  bool read_set(recovery_set& set) const;

  TempDir dir;
  run_context run;
  // Still for the whole test, captured or not: a progress line that a
  // check opened outside a capture would be closed inside the next one.
  PaceClock still_clock{PaceClock::still};
};

// A recovery block packet of the set with its index and filler data.
std::string recovery_block(const TestSet& set, uint32_t slice_size, uint16_t index, char fill);
