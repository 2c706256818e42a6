// The full check of one file against an input file's description: head
// CRC, every slice checksum and the MD5, in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "platform/platform.h"

struct file_entry;
struct recovery_set;
struct slice_entry;

// Results of verify_file.
inline constexpr int kFileIntact = 0;
inline constexpr int kFileCheckFailed = 1;
inline constexpr int kFileCheckCancelled = 2;
inline constexpr int kFileReadFailed = 3;   // a read failed or the file ended early

// Checks the first `size` bytes of the open file against input file `file`
// of the set. With count (the check of the input file itself), a failed
// head CRC does not stop the check, and the good slices from the start are
// marked found and counted; a cancel or a failed read marks them
// lost again and leaves count 0. Without count the first failure ends it.
// name is shown in the progress line.
int verify_file(int32_t file, int32_t* count, std::u16string_view name, platform::File& opened,
                recovery_set& set);

// The check of verify_file in steps, so that one thread can check two files
// side by side: read() the next piece, advance md5() over it, take() it.
class byte_check {
 public:
  static constexpr size_t kPiece = 65536;

  byte_check(const recovery_set& set, int32_t file, bool counting, platform::File& opened);
  byte_check(const byte_check&) = delete;
  byte_check& operator=(const byte_check&) = delete;

  // Reads the next piece; false once the check has ended.
  bool read();
  const uint8_t* piece() const { return piece_; }
  size_t piece_size() const { return now_; }
  md5_context& md5() { return md5_; }
  // Checks the slices of the piece read, once md5() has been advanced over
  // it; false once the check has ended.
  bool take();
  int result() const { return result_; }
  // The slices from the start whose checksums matched.
  int32_t good() const { return static_cast<int32_t>(next_); }
  int64_t done() const { return done_; }

 private:
  bool feed_slices();   // false at the first slice whose checksum differs
  bool end(int result);

  const file_entry& entry_;
  std::span<const slice_entry> slices_;
  const bool counting_;
  platform::File& opened_;
  md5_context md5_;
  slice_checksum sum_;     // of the slice being summed
  size_t next_ = 0;        // the slice being summed
  size_t filled_ = 0;      // its bytes summed so far
  int64_t done_ = 0;       // bytes taken
  size_t now_ = 0;         // bytes in the piece
  bool started_ = false;
  bool head_failed_ = false;
  bool ended_ = false;
  int result_ = kFileIntact;
  uint8_t piece_[kPiece];
};

// Marks the first `leading` slices of the file found, as verify_file does
// with count.
void mark_leading_slices(int32_t file, int32_t leading, recovery_set& set);
