/*
 * Scans a file or a memory image for PAR2 packets by moving a fixed read buffer, the window,
 * through it. Each pass looks for the magic from the current position, reloads so that the header
 * lies inside the window, checks the length and the MD5, and then either hands a view to the
 * callback and jumps past the packet, or rejects the candidate and moves on one byte. Packets
 * inside the window are hashed in place. Slice-carrying packets that are too long are streamed
 * through the same buffer, and other long packets are read into a buffer of their own. All reads
 * go through Source, which lowers the size on a short read.
 */
#include "par2/packet_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "checksum/md5.h"
#include "format/bytes.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kMagic[8] = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};

// The bytes of the file from `start` on that the buffer holds.
struct Window {
  uint8_t* data;
  size_t capacity;
  uint64_t start = 0;
  size_t filled = 0;

  // True when the count bytes from at lie inside the filled bytes. The subtractions are ordered so
  // that none can wrap: with start 100, filled 50, at 120 and count 64, 64 <= 30 fails.
  bool holds(uint64_t at, uint64_t count) const {
    return at >= start && at - start <= filled && count <= filled - (at - start);
  }
  const uint8_t* at(uint64_t offset) const { return data + (offset - start); }
};

// What the scan reads: the file's size shrinks to where a read failed.
struct Source {
  const par2_read_fn& read;
  uint64_t size;
  par2_scan_counts& counts;

  // Reads count bytes at offset (within size); false when a read fails.
  bool read_exact(uint64_t offset, uint8_t* out, size_t count) {
    const size_t got = read(offset, out, count);
    if (got >= count) return true;
    counts.read_failed = true;
    // Lowering size to where the data stopped makes every later check against size treat the file
    // as ending there.
    size = offset + got;
    return false;
  }
};

void load(Source& source, Window& window, uint64_t at) {
  // The condition is evaluated before its branch, so after a failed read source.size - at has
  // already been lowered to exactly the bytes that arrived.
  const size_t want = size_t(std::min<uint64_t>(window.capacity, source.size - at));
  window.start = at;
  window.filled = source.read_exact(at, window.data, want) ? want : size_t(source.size - at);
}

// The first magic at or after `from` within the window, or nullptr.
const uint8_t* find_magic(const Window& window, uint64_t from) {
  const uint8_t* p = window.at(from);
  const uint8_t* end = window.data + window.filled;
  while (end - p >= 8) {
    // memchr searches only up to end - 7, so any hit leaves 8 bytes for memcmp; after a mismatch
    // the search resumes one byte later.
    p = static_cast<const uint8_t*>(std::memchr(p, kMagic[0], size_t(end - p) - 7));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p, kMagic, 8) == 0) return p;
    ++p;
  }
  return nullptr;
}

bool md5_matches(const uint8_t* expected, md5_context& ctx) {
  uint8_t digest[16];
  md5_final(ctx, digest);
  return std::memcmp(digest, expected, 16) == 0;
}

// Checks a packet that does not fit the window by streaming it through the
// window's buffer, whose contents are lost; the body's head is copied out.
// False when the MD5 fails or a read does.
bool stream_check(Source& source, Window& window, uint64_t at, uint64_t length,
                  uint8_t* head, size_t head_size) {
  md5_context ctx;
  md5_init(ctx);
  uint8_t expected[16];
  bool ok = true;
  for (uint64_t done = 0; done < length && ok;) {
    const size_t piece = size_t(std::min<uint64_t>(window.capacity, length - done));
    ok = source.read_exact(at + done, window.data, piece);
    if (ok && done == 0) {
      // The window holds at least the header and the body's head.
      std::memcpy(expected, window.data + 16, 16);
      std::memcpy(head, window.data + kPar2PacketHeader, head_size);
      // The MD5 covers the packet from byte 32 onward, so the first piece skips the magic, the
      // length and the stored hash.
      md5_update(ctx, window.data + 32, piece - 32);
    } else if (ok) {
      md5_update(ctx, window.data, piece);
    }
    done += piece;
  }
  // The buffer now holds the packet's last piece rather than the bytes from window.start, so the
  // window is marked empty to force a reload.
  window.filled = 0;
  return ok && md5_matches(expected, ctx);
}

bool memory_check(const uint8_t* packet, uint64_t length) {
  md5_context ctx;
  md5_init(ctx);
  md5_update(ctx, packet + 32, size_t(length - 32));
  return md5_matches(packet + 16, ctx);
}

par2_packet_view view_of(const uint8_t* header, uint64_t at, uint64_t length) {
  par2_packet_view view;
  view.offset = at;
  view.length = length;
  std::memcpy(view.set_id.data(), header + 32, 16);
  par2_hash type;
  std::memcpy(type.data(), header + 48, 16);
  view.type = par2_type_of(type);
  view.body_whole = !par2_type_carries_data(view.type);
  return view;
}

}  // namespace

bool par2_scan(uint64_t size, const par2_read_fn& read, const par2_packet_fn& take,
               par2_scan_counts& counts, size_t window_size) {
  // A smaller window could not hold a header and a body's head at once, which stream_check's first
  // piece relies on.
  window_size = std::max(window_size, kPar2MinWindow);
  const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[window_size]);
  if (!buffer) return false;
  Source source{read, size, counts};
  Window window{buffer.get(), window_size};
  uint64_t at = 0;  // where the next candidate may start
  // The size test comes first so that size - header cannot wrap when the file, or what a failed
  // read left of it, is shorter than a header.
  while (source.size >= kPar2PacketHeader && at <= source.size - kPar2PacketHeader) {
    if (!window.holds(at, kPar2PacketHeader)) {
      load(source, window, at);
      continue;
    }
    const uint8_t* hit = find_magic(window, at);
    if (hit == nullptr) {
      // A magic may begin in the window's last 7 bytes.
      const uint64_t end = window.start + window.filled;
      if (end >= source.size) break;
      // Resumes at the window's last 7 bytes, where a magic cut off by the window's end would
      // begin; max keeps at from moving backwards.
      at = std::max(at, end - 7);
      load(source, window, at);
      continue;
    }
    at = window.start + uint64_t(hit - window.data);
    if (at > source.size - kPar2PacketHeader) break;
    if (!window.holds(at, kPar2PacketHeader)) {
      load(source, window, at);
      continue;
    }
    const uint64_t length = get_le64(hit + 8);
    par2_packet_view view = view_of(hit, at, length);
    if (length < kPar2PacketHeader || length % 4 != 0 ||
        (view.body_whole && length > kPar2HeldPacketLimit)) {
      ++counts.bad_length;
      ++at;
      continue;
    }
    // Written as size - at so that a huge claimed length cannot overflow at + length; here at <=
    // size - 64, so the subtraction does not wrap.
    if (length > source.size - at) {
      ++counts.truncated;
      ++at;
      continue;
    }
    const size_t head_size = size_t(std::min<uint64_t>(kPar2BodyHead, length - kPar2PacketHeader));
    uint8_t head[kPar2BodyHead];
    std::unique_ptr<uint8_t[]> whole;  // a held packet longer than the window
    bool intact;
    // The packet is checked in place when it lies wholly in the window, streamed when it carries
    // slice data, reloaded to the window's start when it is held and fits the capacity, or read
    // into its own buffer otherwise.
    if (window.holds(at, length)) {
      intact = memory_check(hit, length);
      view.body = {hit + kPar2PacketHeader, view.body_whole ? size_t(length) - kPar2PacketHeader
                                                            : head_size};
    } else if (!view.body_whole) {
      intact = stream_check(source, window, at, length, head, head_size);
      view.body = {head, head_size};
    } else if (length <= window.capacity) {
      // After the reload, the next pass finds the same magic at the window's start and takes the
      // in-place branch.
      load(source, window, at);
      continue;
    } else {
      whole.reset(new (std::nothrow) uint8_t[size_t(length)]);
      if (!whole) {
        ++counts.bad_length;
        ++at;
        continue;
      }
      // A failed read has lowered size, so the next pass meets the same candidate against the
      // smaller file and either counts it as truncated or ends the loop.
      if (!source.read_exact(at, whole.get(), size_t(length))) continue;
      intact = memory_check(whole.get(), length);
      view.body = {whole.get() + kPar2PacketHeader, size_t(length) - kPar2PacketHeader};
    }
    if (!intact) {
      // A failed read shrank the file: the candidate is counted as cut short.
      if (length <= source.size - at) ++counts.damaged;
      ++at;
      continue;
    }
    ++counts.packets;
    take(view);
    // Skips the whole accepted packet, so no candidate is looked for inside it.
    at += length;
  }
  return true;
}

bool par2_scan_bytes(std::span<const uint8_t> bytes, const par2_packet_fn& take,
                     par2_scan_counts& counts, size_t window) {
  const par2_read_fn read = [bytes](uint64_t offset, uint8_t* out, size_t count) {
    const size_t n = size_t(std::min<uint64_t>(count, bytes.size() - offset));
    if (n > 0) std::memcpy(out, bytes.data() + offset, n);
    return n;
  };
  return par2_scan(bytes.size(), read, take, counts, window);
}

bool par2_scan_file(std::u16string_view path, const par2_packet_fn& take,
                    par2_scan_counts& counts) {
  platform::File file;
  int64_t size = 0;
  if (!file.open(path, platform::OpenMode::read) || !file.size(size)) return false;
  const par2_read_fn read = [&file](uint64_t offset, uint8_t* out, size_t count) {
    size_t got = 0;
    // A failed seek or read returns 0, which read_exact records as a read failure and uses to
    // lower the size.
    if (!file.seek(int64_t(offset)) || !file.read(out, count, got)) return size_t(0);
    return got;
  };
  return par2_scan(uint64_t(size), read, take, counts);
}
