#include "verify/verify_file.h"

#include <algorithm>
#include <cstring>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "common/progress.h"
#include "format/bodies.h"
#include "set/recovery_set.h"

namespace {

constexpr size_t kPiece = 65536;

// The slices of one file, checked as its bytes stream past.
class slice_walk {
 public:
  slice_walk(std::span<slice_entry> slices, int32_t* count) : slices_(slices), count_(count) {}

  // False at the first slice whose checksum differs.
  bool feed(const uint8_t* data, size_t length) {
    while (length > 0 && next_ < slices_.size()) {
      slice_entry& slice = slices_[next_];
      const size_t take = std::min<size_t>(length, slice.length - filled_);
      slice_checksum_update(sum_, data, take);
      data += take;
      length -= take;
      filled_ += take;
      if (filled_ < slice.length) continue;
      if (!(sum_ == slice.checksum)) return false;
      if (count_ != nullptr) {
        slice.state = kSliceFound;
        ++*count_;
      }
      sum_ = {};
      filled_ = 0;
      ++next_;
    }
    return true;
  }

 private:
  std::span<slice_entry> slices_;
  int32_t* count_;
  slice_checksum sum_;
  size_t next_ = 0;     // the slice being summed
  size_t filled_ = 0;   // its bytes summed so far
};

int check_stream(const file_entry& entry, std::span<slice_entry> slices, int32_t* count,
                 std::u16string_view name, platform::File& opened) {
  const int64_t size = entry.size;
  uint8_t piece[kPiece];
  size_t got = 0;
  const size_t head = size_t(std::min<int64_t>(size, int64_t(kHeadCrcBytes)));
  if (!opened.seek(0) || !opened.read(piece, head, got) || got < head) return kFileReadFailed;
  int result = kFileIntact;
  if (~crc32_update(0xFFFFFFFF, piece, head) != entry.head_crc) {
    if (count == nullptr) return kFileCheckFailed;
    result = kFileCheckFailed;
  }
  md5_context md5;
  md5_init(md5);
  slice_walk walk(slices, count);
  progress_pace pace;
  bool named = false;
  for (int64_t done = 0, now = int64_t(head);;) {
    md5_update(md5, piece, size_t(now));
    if (!walk.feed(piece, size_t(now))) return kFileCheckFailed;
    done += now;
    if (done >= size) break;
    if (pace.due()) {
      const int percent = percent_done(done, size);
      if ((named ? progress_update(percent) : progress_file(percent, name)) != 0)
        return kFileCheckCancelled;
      named = true;
    }
    now = std::min<int64_t>(size - done, int64_t(kPiece));
    if (!opened.read(piece, size_t(now), got) || got < size_t(now)) return kFileReadFailed;
  }
  uint8_t digest[16];
  md5_final(md5, digest);
  if (std::memcmp(digest, entry.md5, sizeof digest) != 0) return kFileCheckFailed;
  return result;
}

}  // namespace

int verify_file(int32_t file, int32_t* count, std::u16string_view name, platform::File& opened,
                recovery_set& set) {
  const file_entry& entry = set.files[size_t(file)];
  const size_t slices = size_t(slice_count(uint64_t(entry.size), set.parameters.slice_size));
  const std::span<slice_entry> own = set.slices.span().subspan(size_t(entry.first_slice), slices);
  if (count != nullptr) *count = 0;
  const int result = check_stream(entry, own, count, name, opened);
  if (count != nullptr && (result == kFileCheckCancelled || result == kFileReadFailed)) {
    for (slice_entry& slice : own) slice.state = kSliceLost;
    *count = 0;
  }
  return result;
}
