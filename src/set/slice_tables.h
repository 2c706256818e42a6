// How the input files of a set are cut into slices, how the slices make up
// the source blocks, and which slices, source blocks and recovery blocks
// are available: the tables that verify, repair and the decoder share.
//
// Every file of size s has floor(s / slice size) full slices and, when s is
// not a multiple of the slice size, one tail. Slices are numbered file by
// file. Source block k below full_slice_count is the k-th full slice; the
// tails follow, packed end to end in file order into blocks of slice size
// (a tail may straddle two blocks, the last block may be short).
#pragma once

#include <cstdint>
#include <span>

#include "checksum/crc.h"
#include "set/set_states.h"

struct recovery_set;

// The longest slice its checksum restores (its CRC-64 determines it).
inline constexpr uint32_t kRestorableLength = 8;

struct slice_entry {
  int64_t found_at = -1;      // where a copy was found; -1 none
  int32_t file = 0;           // its input file; identical: the slice whose data it shares
  uint32_t length = 0;        // slice size, or the tail length
  slice_checksum checksum;
  slice_state state;
};

struct block_entry {
  int32_t offset = 0;         // packed block: where its data starts in its first tail
  int32_t first_slice = 0;    // the full slice, or the first tail slice
  block_state state;
};

struct recovery_entry {
  int64_t offset = 0;         // file offset of the block's data
  int32_t par_file = 0;       // PAR file number (repair: or the scratch file's)
  recovery_state state;
};

// Gives every file of the file table its first slice, and its checksums as
// read when it is empty (it has none), sets total_size, full_slice_count, slice_count and
// source_count of the set's parameters, and drops the recovery blocks of a
// set that cannot use them (more than 32767, or more than 65536 blocks in
// all). 0, or 1 when the sizes need more than the 65536 source blocks a set
// can have, or a set without a slice size (one of only empty files) has a
// file that is not empty: only a crafted set. Afterwards the slice size is
// 0 only when every count is 0, so nothing divides by it.
int layout_slices(recovery_set& set);

// Fills the slice table and the source block table for the layout of
// layout_slices. Slice checksums are left for the readers of slice checksum
// packets.
void build_slice_tables(recovery_set& set);

// The slices of input file `file` (none for an empty file).
std::span<slice_entry> file_slices(const recovery_set& set, int32_t file);
// The slices whose state passes test.
int32_t count_slices(const recovery_set& set, bool (slice_state::*test)() const);

// Sets every source block's state from its slices and returns the number of
// available source blocks; partial receives how many of them hold damaged
// data. With use_damaged (option /ld) a packed block is usable while any of
// its pieces is present; otherwise only when every piece is present intact.
int count_source_blocks(int& partial, recovery_set& set, bool use_damaged);
