// The PAR2 packet bodies as typed values. Each parser checks every field
// against the body's length and rejects hostile values; false means the
// packet is not to be used (nothing is read outside the body).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "par2/packet_types.h"

struct par2_main {
  uint64_t slice_size = 0;             // a non-zero multiple of 4
  std::vector<par2_hash> recovery_ids; // in the packet's order: it numbers the input slices
  std::vector<par2_hash> other_ids;    // files checked but not recovered
  bool operator==(const par2_main&) const = default;
};

struct par2_file_description {
  par2_hash file_id{};
  par2_hash md5{};       // of the whole file
  par2_hash md5_16k{};   // of its first 16384 bytes
  uint64_t length = 0;
  std::string name;      // as stored ('/' between folders), trailing NULs stripped; never empty
  bool operator==(const par2_file_description&) const = default;
};

struct par2_slice_hash {
  par2_hash md5{};
  uint32_t crc32 = 0;    // of the slice padded with zeros to the slice size
  bool operator==(const par2_slice_hash&) const = default;
};

struct par2_slice_checksums {
  par2_hash file_id{};
  std::vector<par2_slice_hash> slices;
  bool operator==(const par2_slice_checksums&) const = default;
};

// A recovery slice's header; its data stays in the file.
struct par2_recovery_slice {
  uint32_t exponent = 0;     // below 65536
  uint64_t data_offset = 0;  // in the file
  uint64_t data_length = 0;
};

struct par2_unicode_filename {
  par2_hash file_id{};
  std::u16string name;   // trailing NULs stripped; never empty
};

struct par2_unicode_comment {
  par2_hash ascii_md5{};  // of the ASCII comment it translates, or zeros
  std::u16string text;
  auto operator<=>(const par2_unicode_comment&) const = default;
};

bool parse_par2_main(std::span<const uint8_t> body, par2_main& out);
bool parse_par2_file_description(std::span<const uint8_t> body, par2_file_description& out);
bool parse_par2_slice_checksums(std::span<const uint8_t> body, par2_slice_checksums& out);
// head is the body's head (at least the exponent), body_offset the body's
// offset in the file and body_length its length.
bool parse_par2_recovery_slice(std::span<const uint8_t> head, uint64_t body_offset,
                               uint64_t body_length, par2_recovery_slice& out);
bool parse_par2_unicode_filename(std::span<const uint8_t> body, par2_unicode_filename& out);
bool parse_par2_unicode_comment(std::span<const uint8_t> body, par2_unicode_comment& out);
// The creator and the ASCII comment: text with its trailing NULs stripped.
void parse_par2_text(std::span<const uint8_t> body, std::string& out);

// Whether a Main packet's set ID is the MD5 of its body, as writers make
// it; readers do not require it (how the ID is made may change).
bool par2_id_is_body_md5(const par2_hash& set_id, std::span<const uint8_t> body);
