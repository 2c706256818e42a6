// A recovery set made by the codec tests' encoder and put into the tables
// of a repair as the checks would leave them: complete files in place, a
// work file for every file to rebuild with the slices found in it and junk
// where slices are lost, the slice checksums filled, the recovery blocks
// open in the PAR handle array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/encoder_fixture.h"
#include "repair/par_handles.h"
#include "set/recovery_set.h"

inline constexpr uint8_t kJunk = 0xEE;   // a lost slice's bytes in its work file

class table_set {
 public:
  // Input files with these contents, slice size, r recovery blocks; every
  // file complete and every recovery block intact at first.
  table_set(const std::vector<std::vector<uint8_t>>& contents, uint32_t slice, uint32_t r);

  // Slices i of file f are lost (the file is damaged); all of them when
  // none are named (the file is missing).
  void lose(uint32_t f, const std::vector<uint32_t>& slices = {});
  // Writes the work files (at work_path, recorded in the set), sets every
  // slice's found_at to its place in its file and counts the source blocks,
  // as the repair does before decoding.
  void prepare(bool use_damaged = false);

  std::u16string input_path(uint32_t f) const;
  std::u16string work_path(uint32_t f) const;
  std::vector<uint8_t> work_file(uint32_t f) const;
  std::vector<uint8_t> input_file(uint32_t f) const;
  uint32_t slice_of(uint32_t f, uint32_t i) const { return uint32_t(set.files[f].first_slice) + i; }

  test_set codec;
  run_context run;  // the base directory is the codec's folder
  recovery_set set;
  par_handles handles;

 private:
  std::vector<std::vector<uint32_t>> lost_;   // per file; empty and missing_[f]: all
  std::vector<bool> missing_;
};

std::vector<uint8_t> read_bytes(const std::u16string& path);
void write_bytes(const std::u16string& path, const std::vector<uint8_t>& bytes);
