/*
 * Checks one file in a single pass: byte_check first reads the head bytes and compares their
 * CRC-32, then reads pieces of at most kPiece bytes; the caller advances the MD5 over each piece
 * before take() feeds it to the slice checksums and, at the described size, compares the MD5.
 * run_check drives this for one file, and verify_file records the matching leading slices; after
 * end(), read() and take() return false.
 */
#include "verify/verify_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "common/exit_codes.h"
#include "common/progress.h"
#include "format/bodies.h"
#include "set/recovery_set.h"

namespace {

// The check of one file alone; step(done) runs after each piece but the
// last, and a non-zero answer cancels.
int run_check(byte_check& check, const std::function<int(int64_t)>& step) {
  while (check.read()) {
    md5_update(check.md5(), check.piece(), check.piece_size());
    // take() returns false at the end of the file as well as on a failure, so step never runs
    // after the last piece.
    if (!check.take()) break;
    if (step(check.done()) != 0) return kFileCheckCancelled;
  }
  return check.result();
}

}  // namespace

byte_check::byte_check(const recovery_set& set, int32_t file, bool counting,
                       platform::File& opened)
    : entry_(set.files[size_t(file)]),
      slices_(file_slices(set, file)),
      counting_(counting),
      opened_(opened) {
  md5_init(md5_);
}

bool byte_check::read() {
  if (ended_) return false;
  size_t got = 0;
  if (!started_) {
    started_ = true;
    now_ = size_t(std::min<int64_t>(entry_.size, int64_t(kHeadCrcBytes)));
    // Seeks to 0 so the check starts at the file's beginning whatever its position was.
    if (!opened_.seek(0) || !opened_.read(piece_, now_, got) || got < now_)
      return end(kFileReadFailed);
    if (~crc32_update(0xFFFFFFFF, piece_, now_) != entry_.head_crc) {
      // Counting goes on past a bad head so the leading slices are still counted; head_failed_
      // fails the result at the end.
      if (!counting_) return end(kFileCheckFailed);
      head_failed_ = true;
    }
    return true;
  }
  // Never reads past the described size, so extra bytes at the end are not checked.
  now_ = size_t(std::min<int64_t>(entry_.size - done_, int64_t(kPiece)));
  if (!opened_.read(piece_, now_, got) || got < now_) return end(kFileReadFailed);
  return true;
}

bool byte_check::take() {
  // done_ is not advanced, and next_ stays on the mismatched slice, so good() counts only the
  // slices before it.
  if (!feed_slices()) return end(kFileCheckFailed);
  done_ += int64_t(now_);
  if (done_ < entry_.size) return true;
  uint8_t digest[16];
  md5_final(md5_, digest);
  const bool same = std::memcmp(digest, entry_.md5, sizeof digest) == 0;
  return end(same && !head_failed_ ? kFileIntact : kFileCheckFailed);
}

bool byte_check::feed_slices() {
  const uint8_t* data = piece_;
  size_t length = now_;
  while (length > 0 && next_ < slices_.size()) {
    const slice_entry& slice = slices_[next_];
    // A piece may end inside a slice or span several; filled_ carries the partial count into the
    // next piece.
    const size_t take = std::min<size_t>(length, slice.length - filled_);
    slice_checksum_update(sum_, data, take);
    data += take;
    length -= take;
    filled_ += take;
    if (filled_ < slice.length) continue;
    if (!(sum_ == slice.checksum)) return false;
    // The sum restarts for the next slice.
    sum_ = {};
    filled_ = 0;
    ++next_;
  }
  return true;
}

bool byte_check::end(int result) {
  result_ = result;
  ended_ = true;
  return false;
}

int verify_file(int32_t file, int32_t* count, std::u16string_view name, platform::File& opened,
                recovery_set& set) {
  progress_pace pace;
  bool named = false;
  const int64_t size = set.files[size_t(file)].size;
  const auto step = [&](int64_t done) {
    if (!pace.due()) return 0;
    const int percent = percent_done(done, size);
    // The first shown update names the file; later ones only change the percent.
    const run_status shown = named ? progress_update(percent) : progress_file(percent, name);
    named = true;
    return exit_code(shown);
  };
  byte_check check(set, file, count != nullptr, opened);
  const int result = run_check(check, step);
  if (count == nullptr) return result;
  int32_t good = check.good();
  // A cancel or failed read clears the file's slice states and counts none; a plain check failure
  // keeps the good leading slices.
  if (result == kFileCheckCancelled || result == kFileReadFailed) {
    for (slice_entry& slice : file_slices(set, file)) slice.state = {};
    good = 0;
  }
  *count = good;
  mark_leading_slices(file, good, set);
  return result;
}

void mark_leading_slices(int32_t file, int32_t leading, recovery_set& set) {
  // first() needs leading to be at most the file's slice count.
  for (slice_entry& slice : file_slices(set, file).first(size_t(leading)))
    slice.state = {slice_how::found};
}
