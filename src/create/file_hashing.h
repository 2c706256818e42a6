// Reading an input file once and computing everything the packets say about
// its content. A reader thread reads the next 64 KiB piece (and advances the
// file's MD5 over it when there are two processors) while the main thread
// computes the slice checksums of the piece before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/progress.h"
#include "format/par2.h"

// Bytes read so far over all files of the set, for the progress line.
struct hash_progress {
  int64_t done = 0;
  progress_pace pace;
};

// What the PAR2 packets need on top: the MD5 of the first 16384 bytes and
// one entry per PAR2 block (16 slices, the last padded with zero bytes).
struct par2_hashes {
  uint8_t md5_head[16] = {};
  par2_block_hash* blocks = nullptr;  // par2_block_count(size, slice size) entries
};

// Hashes the file: its MD5, and one 12-byte slice checksum per slice written
// to slice_sums in slice order. A file that is shorter or longer than size
// by the time it is read is an error. 0; 1 error (message printed); 2
// cancelled.
int file_hash_crc(std::u16string_view path, int64_t size, uint32_t slice_size, uint8_t md5[16],
                  uint8_t* slice_sums, hash_progress& progress);
// The same, and the PAR2 hashes.
int file_md5_checksum(std::u16string_view path, int64_t size, uint32_t slice_size, uint8_t md5[16],
                      uint8_t* slice_sums, hash_progress& progress, par2_hashes& par2);

// For tests: called on the reading thread just before piece n of a file
// (the 65536 bytes from n * 65536 on) is read, so that a test can change the
// file at a chosen point. nullptr, the default, for none.
using hashing_read_hook = void (*)(size_t piece);
void set_hashing_read_hook(hashing_read_hook hook);
