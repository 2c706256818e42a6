// Finding the slices of a PAR2 set's input files in a file's bytes, wherever
// they lie: a file that had bytes inserted or cut still holds its other
// slices, only moved. Every window of a wanted slice's length is a
// candidate; its CRC-32 picks the slices it may be, their MD5 decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "par2/packet_scan.h"
#include "par2/packets.h"

// A slice looked for: its checksums as a slice checksum packet holds them
// (over the slice padded with zeros to the slice size) and the length of its
// real data, below the slice size only for a file's last slice.
struct par2_slice_wanted {
  par2_slice_hash hash;
  uint64_t length = 0;
};

struct par2_slice_found {
  size_t slice = 0;     // index into the wanted slices
  uint64_t offset = 0;  // of the window's first byte in the file
};

enum class par2_search_status {
  done,
  read_failed,  // the windows that lie before the failed read were searched
  no_memory,    // a read buffer could not be allocated; nothing was searched
};

using par2_slice_found_fn = std::function<void(const par2_slice_found&)>;

// Searches the size bytes read through read for the wanted slices of a set
// whose slice size is slice_size, calling found for every (slice, offset)
// where the slice's data lies. window is the part of the read buffer beyond
// the longest slice. Slices of one length are found in file order; the
// lengths are searched shortest first. Identical slices are each reported
// at every place their data lies.
par2_search_status par2_slice_search(uint64_t size, const par2_read_fn& read, uint64_t slice_size,
                                     std::span<const par2_slice_wanted> wanted,
                                     const par2_slice_found_fn& found,
                                     size_t window = kPar2DefaultWindow);
