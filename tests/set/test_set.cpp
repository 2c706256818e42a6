/*
 * Builds the packet bytes of a test recovery set. The constructor encodes the main body and
 * derives the set ID from the main body and from each file's size, head CRC and name. Every packet
 * method wraps a body through make_packet with that ID. Free helpers make magic-free filler, flip
 * bytes, write files and format MD5 digests.
 */
#include "set/test_set.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "format/set_id.h"
#include "platform/platform.h"

namespace {

// Inverts the start value and the result, so "abc", being shorter than kHeadCrcBytes, is
// checksummed whole.
uint32_t head_crc_of(std::string_view content) {
  const size_t n = content.size() < kHeadCrcBytes ? content.size() : kHeadCrcBytes;
  return ~crc32_update(0xFFFFFFFF, content.data(), n);
}

std::string bytes_of(const uint8_t* data, size_t length) {
  return std::string(reinterpret_cast<const char*>(data), length);
}

}  // namespace

// The body is copied to its place after the header before put_packet runs, because put_packet is
// given that body through its pointer. The buffer is sized by packet_size for the whole packet.
std::string make_packet(uint32_t set_id, uint8_t type, std::string_view body) {
  std::string out(packet_size(uint32_t(body.size())), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  const size_t header = packet_header_size(uint32_t(body.size()));
  std::copy(body.begin(), body.end(), out.begin() + header);
  put_packet(p, set_id, type, uint32_t(body.size()), p + header);
  return out;
}

std::string garbage(size_t length, uint32_t seed) {
  // A fixed seed gives the same bytes on every run, so tests repeat exactly.
  std::mt19937 random(seed);
  std::string out(length, '\0');
  // 'P' never appears, so neither does a packet magic.
  for (char& c : out) {
    c = char(random() & 0xFF);
    if (c == 'P') c = 'p';
  }
  return out;
}

// XOR with 0x5A changes every byte it touches. Damaging the same range again restores it.
void damage(std::string& bytes, size_t offset, size_t length) {
  for (size_t i = offset; i < offset + length; ++i) bytes[i] = char(bytes[i] ^ 0x5A);
}

// A failure is only reported on stderr. The test goes on and fails at the read.
void write_bytes(const std::u16string& path, std::string_view bytes) {
  platform::File file;
  if (!file.open(path, platform::OpenMode::create_always) ||
      !file.write(bytes.data(), bytes.size()))
    std::fprintf(stderr, "cannot write a test file\n");
}

TestSet::TestSet(std::vector<TestInput> files, uint32_t slice_size, uint32_t recovery_count)
    : files_(std::move(files)), slice_size_(slice_size), recovery_count_(recovery_count) {
  uint8_t body[16];
  // The main body carries slice size, file count and recovery count. Its encoded bytes also feed
  // the set ID.
  const size_t n = put_main_body(body, {slice_size_, uint32_t(files_.size()), recovery_count_});
  main_body_ = bytes_of(body, n);
  std::vector<set_file> described;
  for (const TestInput& file : files_)
    described.push_back({file.content.size(), head_crc_of(file.content), file.name});
  id_ = compute_set_id(described, std::span<const uint8_t>(body, n));
}

std::string TestSet::main_packet() const { return packet(packet_main, main_body_); }

std::string TestSet::description(size_t index) const {
  return description_as(index, files_[index].name, files_[index].content);
}

std::string TestSet::description_as(size_t index, std::string_view name,
                                    std::string_view content) const {
  // The index width follows the file count, so a set of 256 files needs wider indices.
  const uint32_t width = index_width(uint32_t(files_.size()));
  file_description desc;
  desc.index = uint32_t(index);
  // Size, MD5 and head CRC come from the given content, not the set's. A conflicting content
  // yields a description that disagrees with the set.
  desc.size = content.size();
  md5_compute(content.data(), content.size(), desc.md5);
  desc.head_crc = head_crc_of(content);
  desc.name = name;
  std::string body(file_description_body_size(width, desc.size, name.size()), '\0');
  put_file_description_body(reinterpret_cast<uint8_t*>(body.data()), width, desc);
  return packet(packet_file_description, body);
}

std::string TestSet::slice_checksums(size_t index) const {
  const std::string& content = files_[index].content;
  const uint32_t width = index_width(uint32_t(files_.size()));
  std::string body(width, '\0');
  put_index(reinterpret_cast<uint8_t*>(body.data()), uint32_t(index), width);
  // One entry per slice, the last one partial. 100 bytes at slice size 64 give entries of 64 and
  // 36 bytes, and an empty file gives only the index.
  for (size_t at = 0; at < content.size(); at += slice_size_) {
    slice_checksum sum;
    const size_t n = std::min<size_t>(slice_size_, content.size() - at);
    slice_checksum_update(sum, content.data() + at, n);
    uint8_t entry[kSliceChecksumBytes];
    put_slice_checksum(entry, sum);
    body += bytes_of(entry, sizeof entry);
  }
  return packet(packet_slice_checksums, body);
}

std::string TestSet::creator() const { return packet(packet_creator, kCreatorText); }

std::string TestSet::comment(std::string_view utf8) const { return packet(packet_comment, utf8); }

std::string TestSet::packet(uint8_t type, std::string_view body) const {
  return make_packet(id_, type, body);
}

std::string TestSet::index_file() const {
  std::string out;
  for (size_t i = 0; i < files_.size(); ++i) {
    out += description(i);
    // Empty files get no checksum packet. The creator comes last, so tests can cut it off by its
    // length.
    if (!files_[i].content.empty()) out += slice_checksums(i);
  }
  return out + main_packet() + creator();
}

std::string TestSet::md5_hex(size_t index) const { return ::md5_hex(files_[index].content); }

std::string md5_hex(std::string_view bytes) {
  uint8_t digest[16];
  md5_compute(bytes.data(), bytes.size(), digest);
  std::string out;
  char two[3];
  for (uint8_t b : digest) {
    // Each byte becomes two upper-case digits. The 3-byte buffer holds them and the terminating
    // null.
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}
