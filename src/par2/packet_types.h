// The PAR2 packet types: each is named by the 16 bytes of its header's type
// field. Those of the format begin "PAR 2.0\0"; anything else is another
// program's own.
#pragma once

#include <array>
#include <cstdint>

using par2_hash = std::array<uint8_t, 16>;

enum class par2_type {
  main,
  file_description,
  slice_checksums,          // of an input file's slices
  recovery_slice,
  creator,
  unicode_filename,
  ascii_comment,
  unicode_comment,
  input_slice,              // an input file's slice carried in the packet
  recovery_file_checksums,  // of recovery slices kept outside packets
  packed_main,
  packed_recovery_slice,
  unknown,
};
inline constexpr int kPar2TypeCount = int(par2_type::unknown) + 1;

par2_type par2_type_of(const par2_hash& type_field);
// The type field of a type (all zeros for unknown).
par2_hash par2_type_field(par2_type type);
// Types whose body is mostly slice data: never held in memory whole.
bool par2_type_carries_data(par2_type type);
