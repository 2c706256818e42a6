// Finding PAR2 packets in a recovery file that may be damaged, cut short or
// padded with anything: a candidate at every byte position, taken only when
// its length is sound, it lies wholly in the file and its MD5 matches.
//
//   offset  size  field
//   0       8     magic "PAR2\0PKT"
//   8       8     length of the whole packet, little-endian, a multiple of 4
//   16      16    MD5 of the packet from offset 32 to its end
//   32      16    recovery set ID
//   48      16    type
//   64      ...   body
//
// The file is read in windows, never whole: a packet that does not fit the
// window is checked by streaming it from the file, and the bodies of the
// packets that carry slice data are never held (their place is reported).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "par2/packet_types.h"

inline constexpr size_t kPar2PacketHeader = 64;
// The longest packet whose body is held for parsing; a Main packet of a
// million files fits. Longer ones of such types are skipped unread.
inline constexpr uint64_t kPar2HeldPacketLimit = uint64_t(16) << 20;
// What is held of a body that is not held whole: enough for the fields
// that precede the slice data.
inline constexpr size_t kPar2BodyHead = 24;
inline constexpr size_t kPar2DefaultWindow = size_t(1) << 20;
// Smaller windows are taken as this: a header and a body's head fit.
inline constexpr size_t kPar2MinWindow = 128;

struct par2_scan_counts {
  uint64_t packets = 0;     // taken: sound length, whole, MD5 correct
  uint64_t damaged = 0;     // whole, but the MD5 does not match
  uint64_t truncated = 0;   // the claimed length runs past the end of the file
  uint64_t bad_length = 0;  // below 64 bytes, not a multiple of 4, or too long to hold
  bool read_failed = false; // a read failed: the rest of the file was not scanned
};

struct par2_packet_view {
  uint64_t offset = 0;  // of the packet's first byte in the file
  uint64_t length = 0;  // of the whole packet
  par2_hash set_id{};
  par2_type type = par2_type::unknown;
  // The whole body, or for the types whose body is slice data (body_whole
  // false) its first kPar2BodyHead bytes at most.
  std::span<const uint8_t> body;
  bool body_whole = true;
};

// Reads up to count bytes at offset into out and returns how many were
// read: fewer only at the end of the file or when a read fails.
using par2_read_fn = std::function<size_t(uint64_t offset, uint8_t* out, size_t count)>;
using par2_packet_fn = std::function<void(const par2_packet_view&)>;

// Scans size bytes read through read, calling take for every packet taken,
// in file order; the view lives until take returns. After a packet the scan
// goes on behind it; after a rejected candidate, at the next byte, so a
// packet inside or right after a damaged one is still found. window is the
// read buffer's size. False when the buffer cannot be allocated (nothing
// scanned).
bool par2_scan(uint64_t size, const par2_read_fn& read, const par2_packet_fn& take,
               par2_scan_counts& counts, size_t window = kPar2DefaultWindow);

// The same over bytes in memory, and over a file (false also when it cannot
// be opened or sized).
bool par2_scan_bytes(std::span<const uint8_t> bytes, const par2_packet_fn& take,
                     par2_scan_counts& counts, size_t window = kPar2DefaultWindow);
bool par2_scan_file(std::u16string_view path, const par2_packet_fn& take,
                    par2_scan_counts& counts);
