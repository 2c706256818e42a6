// libFuzzer target for the readers that see bytes of damaged or hostile
// files: the varint readers, the packet header parser with its burst repair,
// and the body parsers. ./test runs it briefly (build/fuzz); for a longer run:
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -DTRELKA_FUZZ=ON -DTRELKA_TESTS=OFF
//   cmake --build build/fuzz --target format_fuzz
//   build/fuzz/tests/fuzz/format_fuzz -max_total_time=120
//
// Besides the sanitizers' checks it traps on results that break the
// parsers' promises (values out of range, views outside the body).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "checksum/burst.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "format/varint.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

void fuzz_varints(const uint8_t* data, size_t size) {
  uint32_t v32 = 0;
  if (size_t n = get_varint32(data, size, v32)) {
    require(n <= kVarint32ReadLimit && n <= size && v32 < (1u << 28));
    require(varint32_size(v32) <= n);
  }
  uint64_t v64 = 0;
  if (size_t n = get_varint64(data, size, v64)) {
    require(n <= kVarint64ReadLimit && n <= size && v64 < (uint64_t(1) << 63));
    uint8_t buf[kVarint64MaxBytes];
    const size_t written = put_varint64(buf, v64);
    uint64_t back = 0;
    require(written <= n && get_varint64(buf, written, back) == written && back == v64);
  }
}

void fuzz_bodies(const uint8_t* body, size_t length) {
  main_body main;
  if (parse_main_body(body, length, main)) {
    // A slice size of 0 comes only with a set of empty files and no recovery blocks.
    require((main.slice_size > 0 || main.recovery_count == 0) && main.slice_size <= kMaxSliceSize &&
            main.slice_size % 4 == 0);
    require(main.file_count > 0 && main.recovery_count <= kMaxRecoveryCount);
    require(main_body_size(main.slice_size, main.file_count) <= length);
  }
  for (uint32_t width = 1; width <= 4; ++width) {
    file_description desc;
    if (parse_file_description_body(body, length, width, desc)) {
      const auto* name = reinterpret_cast<const uint8_t*>(desc.name.data());
      require(name >= body && name + desc.name.size() == body + length);
      volatile uint8_t sink = 0;
      for (char c : desc.name) sink = sink ^ uint8_t(c);
    }
    slice_checksum_list list;
    if (parse_slice_checksum_body(body, length, width, list)) {
      require(width + list.count * kSliceChecksumBytes <= length);
      for (size_t i = 0; i < list.count; ++i) get_slice_checksum(list.entries + i * kSliceChecksumBytes);
    }
  }
  uint16_t index;
  require(parse_recovery_block_index(body, length, index) == (length >= 2));
}

// Scans like a reader: a candidate at every offset, checked (and perhaps
// repaired, then put back) in a private copy, its body parsed.
void fuzz_packets(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  for (size_t at = 0; at < size; ++at) {
    packet_header h;
    uint8_t* p = copy.data() + at;
    if (!parse_packet_header(p, size - at, h)) continue;
    require(h.header_size() <= size - at && h.body_length < kPacketBodyLimit);
    size_t position = 0;
    uint8_t pattern[8];
    const int result = check_packet(p, size - at, h, position, pattern);
    require(result >= -1 && result <= 1);
    if (h.size() > size - at) continue;
    fuzz_bodies(p + h.header_size(), h.body_length);
    if (result == 1) {
      require(position >= h.covered_offset() && position < h.size());
      burst_apply(p, size_t(h.size()), position, pattern);
    }
  }
  require(copy == std::vector<uint8_t>(data, data + size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_varints(data, size);
  fuzz_bodies(data, size);
  fuzz_packets(data, size);
  return 0;
}
