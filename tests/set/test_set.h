// Recovery sets built in tests from the packet writers, and the console and
// folder helpers the readers' tests share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_support.h"

struct TestInput {
  std::string name;      // UTF-8 with "/" separators, as packets carry it
  std::string content;
};

// A set of input files given in index order.
class TestSet {
 public:
  TestSet(std::vector<TestInput> files, uint32_t slice_size, uint32_t recovery_count = 0);

  uint32_t id() const { return id_; }
  const std::vector<TestInput>& files() const { return files_; }
  std::string main_packet() const;
  std::string description(size_t index) const;
  // A description of index with other fields than the set's own.
  std::string description_as(size_t index, std::string_view name, std::string_view content) const;
  std::string slice_checksums(size_t index) const;
  std::string creator() const;
  std::string comment(std::string_view utf8) const;
  // Any packet of this set.
  std::string packet(uint8_t type, std::string_view body) const;
  // What an index file holds: descriptions and slice checksums, the Main
  // packet and the creator.
  std::string index_file() const;
  std::string md5_hex(size_t index) const;

 private:
  std::vector<TestInput> files_;
  uint32_t slice_size_;
  uint32_t recovery_count_;
  std::string main_body_;
  uint32_t id_;
};

std::string make_packet(uint32_t set_id, uint8_t type, std::string_view body);
// Bytes that hold no packet magic.
std::string garbage(size_t length, uint32_t seed = 1);
// XORs 0x5A into length bytes from offset on.
void damage(std::string& bytes, size_t offset, size_t length);
void write_bytes(const std::u16string& path, std::string_view bytes);
// The MD5 as the list command prints it: 32 upper-case hexadecimal digits.
std::string md5_hex(std::string_view bytes);
