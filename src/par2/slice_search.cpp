#include "par2/slice_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "par2/par2_crc.h"

namespace {

// Wanted slices of one length by the register their window has.
using slices_by_register = std::unordered_map<uint32_t, std::vector<size_t>>;

struct free_deleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// MD5 of data padded with zeros to slice_size, as the slice checksums hash it.
par2_hash padded_md5(const uint8_t* data, uint64_t length, uint64_t slice_size) {
  static constexpr uint8_t zeros[4096] = {};
  md5_context ctx;
  md5_init(ctx);
  md5_update(ctx, data, size_t(length));
  for (uint64_t left = slice_size - length; left != 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, sizeof zeros));
    md5_update(ctx, zeros, n);
    left -= n;
  }
  par2_hash digest;
  md5_final(ctx, digest.data());
  return digest;
}

// One rolling pass over the file for the slices of one length. Each distinct
// tail length costs a pass of its own: simple, and cheap while a set has few
// files; sets of many files would want the tails rolled in one pass.
par2_search_status search_length(uint64_t size, const par2_read_fn& read, uint64_t slice_size,
                                 const par2_crc_window& roll,
                                 std::span<const par2_slice_wanted> wanted,
                                 const slices_by_register& candidates,
                                 const par2_slice_found_fn& found, size_t window) {
  const uint64_t length = roll.length;
  if (length > size) return par2_search_status::done;
  const uint64_t capacity = length + window;
  std::unique_ptr<uint8_t, free_deleter> buffer(static_cast<uint8_t*>(std::malloc(size_t(capacity))));
  if (!buffer) return par2_search_status::no_memory;
  uint8_t* const data = buffer.get();
  const size_t span = size_t(length);

  // data holds the file's bytes from base on, filled of them; the window
  // being checked starts at data + pos. end is where the readable file ends.
  uint64_t base = 0, end = size;
  size_t filled = read(0, data, size_t(std::min<uint64_t>(capacity, size)));
  if (filled < std::min<uint64_t>(capacity, size)) end = filled;
  if (end < length) return par2_search_status::read_failed;
  size_t pos = 0;
  uint32_t reg = crc32_update(0, data, span);
  for (;;) {
    if (const auto it = candidates.find(reg); it != candidates.end()) {
      const par2_hash md5 = padded_md5(data + pos, length, slice_size);
      for (const size_t slice : it->second)
        if (wanted[slice].hash.md5 == md5) found({slice, base + pos});
    }
    if (base + pos + length == end) break;
    if (pos + span == filled) {
      // Keep the window's bytes and read on behind them.
      std::memmove(data, data + pos, span);
      base += pos;
      pos = 0;
      const size_t want = size_t(std::min<uint64_t>(window, end - (base + length)));
      const size_t got = read(base + length, data + span, want);
      filled = span + got;
      if (got < want) end = base + filled;
      if (got == 0) break;
    }
    reg = par2_crc_window_roll(roll, reg, data[pos], data[pos + span]);
    ++pos;
  }
  return end == size ? par2_search_status::done : par2_search_status::read_failed;
}

}  // namespace

par2_search_status par2_slice_search(uint64_t size, const par2_read_fn& read, uint64_t slice_size,
                                     std::span<const par2_slice_wanted> wanted,
                                     const par2_slice_found_fn& found, size_t window) {
  window = std::max<size_t>(window, 1);
  // Lengths no slice of this set can have are never found.
  std::vector<uint64_t> lengths;
  for (const par2_slice_wanted& w : wanted)
    if (w.length != 0 && w.length <= slice_size) lengths.push_back(w.length);
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());

  for (const uint64_t length : lengths) {
    par2_crc_window roll;
    par2_crc_window_init(roll, length);
    slices_by_register candidates;
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (wanted[i].length != length) continue;
      const uint32_t crc = par2_crc32_unpad(wanted[i].hash.crc32, slice_size, length);
      candidates[crc ^ roll.start_share].push_back(i);
    }
    const par2_search_status status =
        search_length(size, read, slice_size, roll, wanted, candidates, found, window);
    if (status != par2_search_status::done) return status;
  }
  return par2_search_status::done;
}
