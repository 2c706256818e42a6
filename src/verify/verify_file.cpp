#include "verify/verify_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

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
  explicit slice_walk(std::span<const slice_entry> slices) : slices_(slices) {}

  // False at the first slice whose checksum differs.
  bool feed(const uint8_t* data, size_t length) {
    while (length > 0 && next_ < slices_.size()) {
      const slice_entry& slice = slices_[next_];
      const size_t take = std::min<size_t>(length, slice.length - filled_);
      slice_checksum_update(sum_, data, take);
      data += take;
      length -= take;
      filled_ += take;
      if (filled_ < slice.length) continue;
      if (!(sum_ == slice.checksum)) return false;
      sum_ = {};
      filled_ = 0;
      ++next_;
    }
    return true;
  }
  // The slices from the start whose checksums matched.
  int32_t good() const { return static_cast<int32_t>(next_); }

 private:
  std::span<const slice_entry> slices_;
  slice_checksum sum_;
  size_t next_ = 0;     // the slice being summed
  size_t filled_ = 0;   // its bytes summed so far
};

std::span<slice_entry> own_slices(const recovery_set& set, int32_t file) {
  const file_entry& entry = set.files[size_t(file)];
  const size_t count = size_t(slice_count(uint64_t(entry.size), set.parameters.slice_size));
  return set.slices.span().subspan(size_t(entry.first_slice), count);
}

// step(done) runs after each piece; a non-zero answer cancels.
int check_stream(const file_entry& entry, std::span<const slice_entry> slices, bool counting,
                 int32_t& good, platform::File& opened,
                 const std::function<int(int64_t)>& step) {
  const int64_t size = entry.size;
  uint8_t piece[kPiece];
  size_t got = 0;
  const size_t head = size_t(std::min<int64_t>(size, int64_t(kHeadCrcBytes)));
  if (!opened.seek(0) || !opened.read(piece, head, got) || got < head) return kFileReadFailed;
  int result = kFileIntact;
  if (~crc32_update(0xFFFFFFFF, piece, head) != entry.head_crc) {
    if (!counting) return kFileCheckFailed;
    result = kFileCheckFailed;
  }
  md5_context md5;
  md5_init(md5);
  slice_walk walk(slices);
  for (int64_t done = 0, now = int64_t(head);;) {
    md5_update(md5, piece, size_t(now));
    const bool fits = walk.feed(piece, size_t(now));
    good = walk.good();
    if (!fits) return kFileCheckFailed;
    done += now;
    if (done >= size) break;
    if (step(done) != 0) return kFileCheckCancelled;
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
  progress_pace pace;
  bool named = false;
  const int64_t size = set.files[size_t(file)].size;
  const auto step = [&](int64_t done) {
    if (!pace.due()) return 0;
    const int percent = percent_done(done, size);
    const int shown = named ? progress_update(percent) : progress_file(percent, name);
    named = true;
    return shown;
  };
  int32_t good = 0;
  const int result = check_stream(set.files[size_t(file)], own_slices(set, file), count != nullptr,
                                  good, opened, step);
  if (count == nullptr) return result;
  if (result == kFileCheckCancelled || result == kFileReadFailed) {
    for (slice_entry& slice : own_slices(set, file)) slice.state = kSliceLost;
    good = 0;
  }
  *count = good;
  mark_leading_slices(file, good, set);
  return result;
}

int check_file_bytes(const recovery_set& set, int32_t file, bool counting, int32_t& leading,
                     platform::File& opened, std::atomic<int64_t>& done,
                     const std::function<int()>& stop) {
  const auto step = [&](int64_t now) {
    done.store(now, std::memory_order_relaxed);
    return stop();
  };
  leading = 0;
  const int result =
      check_stream(set.files[size_t(file)], own_slices(set, file), counting, leading, opened, step);
  if (result == kFileCheckCancelled || result == kFileReadFailed || !counting) leading = 0;
  return result;
}

void mark_leading_slices(int32_t file, int32_t leading, recovery_set& set) {
  for (slice_entry& slice : own_slices(set, file).first(size_t(leading))) slice.state = kSliceFound;
}
