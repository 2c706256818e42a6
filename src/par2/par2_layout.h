// The input files of a PAR2 set in the order of its Main packet, which
// numbers their slices, and how completely the set describes each.
#pragma once

#include <cstdint>
#include <vector>

#include "par2/par2_set.h"

enum class par2_file_state {
  complete,           // described, with a checksum for each slice (none for an empty file)
  no_description,
  no_checksums,
  wrong_slice_count,  // the checksums disagree with the length and the slice size
};

struct par2_layout_file {
  par2_hash id{};
  bool recoverable = false;  // in the recovery set, not only checked
  par2_file_state state = par2_file_state::no_description;
  // Into the set, valid while it lives and is not changed; null when missing.
  const par2_file_description* description = nullptr;
  const par2_slice_checksums* checksums = nullptr;
  uint64_t slice_count = 0;  // from the length and the slice size (0 without a description)
  // Recoverable files: the number of its first slice among all the set's
  // input slices (meaningful when lengths_known).
  uint64_t first_slice = 0;
};

struct par2_layout {
  std::vector<par2_layout_file> files;  // recovery set in Main order, then the others
  uint64_t input_slices = 0;            // of the recoverable files
  bool lengths_known = false;           // every recoverable file is described
  bool complete = false;                // every file's state is complete
  uint64_t unlisted_descriptions = 0;   // descriptions of files the Main packet does not list
  uint64_t odd_recovery_blocks = 0;     // recovery blocks whose length is not the slice size
};

// Empty (no files) when the set has no Main packet.
par2_layout par2_set_layout(const par2_set& set);
