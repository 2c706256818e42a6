// Where the recovery blocks go: how many blocks each recovery file gets, the
// file names, how often the common packets repeat in a file and where every
// packet lies. Create lays its files out by these rules and trial prints the
// sizes they give, so the two always agree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "create/create_plan.h"

// Size of recovery file i + 1 in the power-of-two (doubling) and decimal
// (1, 1, 2, 5, 10, 10, 20, 50, ...) distributions from that of file i, before
// the cap at the file block limit. It stops growing once it reaches the limit,
// which changes no capped size and keeps it from overflowing.
int64_t next_block_weight(slice_distribution distribution, int32_t i, int64_t weight,
                          int32_t limit);

// The planned spread of the recovery blocks over the recovery files.
struct RecoverySpread {
  int32_t blocks = 0;   // recovery_count
  int32_t files = 0;    // recovery_file_count
  int32_t limit = 0;    // file_block_limit as the distribution left it
  slice_distribution distribution = slice_distribution::uniform;
};
RecoverySpread planned_spread(const create_plan& plan);

// What blocks_in_file carries from one recovery file to the next.
struct BlockWalk {
  int32_t first = 0;     // blocks given to the files before: the first block of the next file
  int32_t previous = 0;  // blocks of the file before
  int64_t weight = 1;    // size of the next file before the cap (power of two, decimal)
};
// Blocks of recovery file i, files taken in order from 0; moves walk on.
int32_t blocks_in_file(const RecoverySpread& spread, int32_t i, BlockWalk& walk);

struct RecoveryFile {
  int32_t index = 0;   // from 0
  int32_t first = 0;   // its first recovery block
  int32_t blocks = 0;
};
// Calls visit(const RecoveryFile&) for every recovery file in order.
template <typename Visit>
void walk_recovery_files(const RecoverySpread& spread, Visit visit) {
  BlockWalk walk;
  for (int32_t i = 0; i < spread.files; ++i) {
    RecoveryFile file;
    file.index = i;
    file.first = walk.first;
    file.blocks = blocks_in_file(spread, i, walk);
    visit(file);
  }
}

// Digit widths of the numbers in recovery file names: with index_names (/ri)
// only `first` is used (digits of the file count); otherwise the digits of
// the last file's first block and of the largest block count.
struct NameWidths {
  int first = 1;
  int second = 1;
};
NameWidths name_widths(const RecoverySpread& spread, bool index_names);

// The name of a recovery file: the index file's path with ".volU+N" (or with
// index_names ".vol_I") put before an extension of up to five characters.
void recovery_file_name(std::u16string_view index_path, bool index_names,
                        const NameWidths& widths, const RecoveryFile& file, std::u16string& name);

// True when path has the form of a recovery file of the index file: the
// index file's path with ".vol" and a recovery-file number (.vol12+34,
// .vol_07) put before its extension.
bool is_recovery_file_name(std::u16string_view index_path, std::u16string_view path);

// Copies of the common packets in a recovery file of `blocks` blocks: one,
// plus one for each power of 4 up to the count, at most limit (0 = no limit).
int32_t repetition_count(int32_t blocks, int limit);

// Byte sizes of one recovery block packet, of the common packets and of the
// closing packets.
struct PacketSizes {
  uint64_t block = 0;
  uint64_t common = 0;
  uint64_t closing = 0;
};

// A recovery file: its blocks' packets in order, a copy of the common
// packets after packet floor(k * blocks / repetition) for k = 1 to
// repetition, and the closing packets at the end.
struct FileShape {
  int32_t blocks = 0;
  int32_t repetition = 1;
};
uint64_t recovery_file_size(const FileShape& shape, const PacketSizes& sizes);
// Offset of the packet of the file's block j (from 0).
uint64_t block_packet_offset(const FileShape& shape, const PacketSizes& sizes, int32_t j);
// Offset of copy k (1 to repetition) of the common packets.
uint64_t common_copy_offset(const FileShape& shape, const PacketSizes& sizes, int32_t k);
uint64_t closing_offset(const FileShape& shape, const PacketSizes& sizes);
