// Reading an input file once and computing everything the packets say about
// its content. A reader thread reads the next 64 KiB piece (and advances the
// file's MD5 over it when there are two processors or more) while the
// hashing thread computes the slice checksums of the piece before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/progress.h"
#include "common/run_status.h"
#include "format/par2.h"

// Bytes read so far over all files of the set, and their total, for the
// progress line.
struct hash_progress {
  std::atomic<int64_t> done{0};
  int64_t total = 1;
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
// by the time it is read is an error. With two processors or more
// (cpu_count) the reader thread advances the MD5. An error after its
// message, or cancelled.
run_status file_hash_crc(int cpu_count, std::u16string_view path, int64_t size,
                         uint32_t slice_size, uint8_t md5[16], uint8_t* slice_sums,
                         hash_progress& progress);
// The same, and the PAR2 hashes.
run_status file_md5_checksum(int cpu_count, std::u16string_view path, int64_t size,
                             uint32_t slice_size, uint8_t md5[16], uint8_t* slice_sums,
                             hash_progress& progress, par2_hashes& par2);

// What ended the hashing of a file, kept so that the main thread can print
// it: the system's error text first when system_error is set, then the
// message of the failure.
enum class hash_fault { none, cancelled, system_only, memory, sub_thread, short_read, grew };
struct hash_failure {
  hash_fault fault = hash_fault::none;
  bool system_error = false;
  int error_code = 0;
  int bytes = 0;   // asked for (memory), or the piece that came up short
  run_status status() const {
    return fault == hash_fault::none        ? run_status::ok
           : fault == hash_fault::cancelled ? run_status::cancelled
                                            : run_status::error;
  }
};
// Prints the failure as file_hash_crc does. Main thread only.
void report_hash_failure(const hash_failure& failure);

// The hashing itself, printing nothing, on any thread: done counts the bytes
// read; stop() is asked now and then, and an answer other than ok cancels.
// par2 may be null.
hash_failure hash_file(int cpu_count, std::u16string_view path, int64_t size, uint32_t slice_size,
                       uint8_t md5[16], uint8_t* slice_sums, std::atomic<int64_t>& done,
                       const std::function<run_status()>& stop, par2_hashes* par2);

// For tests: called on the reading thread just before piece n of a file
// (the 65536 bytes from n * 65536 on) is read, so that a test can change the
// file at a chosen point. nullptr, the default, for none.
using hashing_read_hook = void (*)(size_t piece);
void set_hashing_read_hook(hashing_read_hook hook);
