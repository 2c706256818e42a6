// One run of the recovery-set readers on files made from arbitrary bytes:
// the body of the readers' fuzz target (tests/fuzz/readers_fuzz.cpp), and of
// the test that replays the inputs the fuzzer found (fixtures/).
//
// Input: 12 bytes of settings, then the bytes of the recovery files.
//   0     bits 0-1 flags of read_main_packet; bit 2 kSkipLongPackets; bit 3
//         kSanitizeNames; bit 4 give every packet header a valid checksum
//         (random bytes almost never have one); bit 5 then damage a burst;
//         bit 6 add 4 MiB of zeros, so that long packets fit the file (only
//         when the low 4 bits of byte 10 are 0 too: it is slow); bit 7
//         read the set packets for the set ID and file count found, not
//         those of bytes 1-6
//   1-4   set ID; 5-6 file count (little-endian, low 10 bits, 0 counts as 1)
//   7-8   burst position, 9 burst length (1 to 8), 10 burst pattern
//   11    where the data is split into a second file (0: one file)
//
// Header-only: the fuzz targets are built from one source file each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checksum/crc.h"
#include "common/console.h"
#include "common/keys.h"
#include "common/name_list.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "platform/platform.h"
#include "set/file_table.h"
#include "set/main_packet.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"

namespace reader_exercise {

inline constexpr size_t kSettingsBytes = 12;
inline constexpr uint32_t kLargestFileCount = 65536;

// Seals packets from the last to the first, so that a packet holding
// another one is sealed over the inner one's final bytes.
inline void seal_packets(std::vector<uint8_t>& data) {
  for (size_t at = data.size(); at-- > 0;) {
    packet_header header;
    if (!parse_packet_header(data.data() + at, data.size() - at, header)) continue;
    if (header.size() > data.size() - at) continue;
    packet_checksum sum;
    packet_checksum_update(sum, data.data() + at + header.covered_offset(),
                           size_t(header.covered_length()));
    put_packet_checksum(data.data() + at + 6 + header.length_bytes, sum);
  }
}

// A folder for the files, the read buffer, and a console and keyboard that
// stay silent. Lives as long as the process runs inputs.
class Workspace {
 public:
  Workspace() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("trelka-readers-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    buffer_.reset(new uint8_t[kReadBufferBytes]);
    set_console_sink([](std::string_view) {});
    static constexpr KeySource no_keys{[] { return false; }, [] { return -1; }};
    set_key_source(&no_keys);
    crc_tables_init();
  }
  ~Workspace() {
    set_console_sink(nullptr);
    set_key_source(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::u16string path(int i) const {
    return (folder_ / ("set.vol" + std::to_string(i) + "+1.pa3")).u16string();
  }
  uint8_t* buffer() const { return buffer_.get(); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<uint8_t[]> buffer_;
};

inline bool write_file(const std::u16string& path, const uint8_t* data, size_t size, bool grow) {
  platform::File file;
  if (!file.open(path, platform::OpenMode::create_always)) return false;
  if (size > 0 && !file.write(data, size)) return false;
  return !grow || file.set_size(int64_t(size) + 4 * int64_t(kReadStep));
}

// A sanitised name is relative, without control characters, and has no
// part that climbs out or (on Windows) names a drive. A Linux name may hold
// ':' and '\\' as any other character.
inline bool stays_below(std::u16string_view name) {
  if (name.empty() || name[0] == u'/' || name[0] == platform::kSeparator) return false;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] < 0x20) return false;
    if (i < name.size() && name[i] != platform::kSeparator) continue;
    const std::u16string_view part = name.substr(start, i - start);
    if (part == u".." || part == u"." ||
        (platform::kWindows && part.find(u':') != std::u16string_view::npos))
      return false;
    start = i + 1;
  }
  return true;
}

inline bool tables_hold(const recovery_set& set, bool sanitised) {
  const NameList& names = set.names;
  const std::span<const file_entry> files = set.files.span();
  for (const file_entry& entry : files) {
    if (entry.description > packet_read::corrected) return false;
    if (entry.name < kNameNotSeen || entry.name >= names.length + 1) return false;
    if (entry.name < 0) continue;
    const std::u16string_view name = name_at(names, entry.name);
    if (entry.name + int32_t(name.size()) >= names.length) return false;
    if (sanitised && !stays_below(name)) return false;
  }
  // Every entry of the table is owned by one file.
  int owned = 0;
  for (int at = 0; at < names.length; at = next_name(names, at)) ++owned;
  int named = 0;
  for (const file_entry& entry : files) named += entry.name >= 0;
  return owned == named;
}

// Writes the recovery files the input describes (set.vol0+1.pa3, and
// set.vol1+1.pa3 when it is split) and lists them in par. False when they
// cannot be written.
inline bool write_par_files(Workspace& work, const uint8_t* data, size_t size, ParFileList& par) {
  const uint8_t control = data[0];
  std::vector<uint8_t> content(data + kSettingsBytes, data + size);
  if (control & 0x10) seal_packets(content);
  if ((control & 0x20) && !content.empty()) {
    const size_t at = get_le16(data + 7) % content.size();
    for (size_t i = 0; i < 1u + data[9] % 8u && at + i < content.size(); ++i)
      content[at + i] ^= uint8_t(data[10] | 1);
  }
  const size_t split = content.size() * data[11] / 256;
  const bool grow = (control & 0x40) && (data[10] & 0x0F) == 0;
  if (!write_file(work.path(0), content.data(), split ? split : content.size(), grow))
    return false;
  add_file_path(par.paths, work.path(0));
  ++par.par_count;
  if (!split) {
    // Nothing of an earlier input may be found beside it.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(work.path(1)), ignored);
    return true;
  }
  if (!write_file(work.path(1), content.data() + split, content.size() - split, false))
    return false;
  add_file_path(par.paths, work.path(1));
  ++par.par_count;
  return true;
}

// False when a reader broke one of its promises (result codes, tables,
// names); memory errors are the sanitizers' to find.
inline bool run(Workspace& work, const uint8_t* data, size_t size) {
  if (size < kSettingsBytes) return true;
  const uint8_t control = data[0];
  set_console_code_page(platform::kCodePageUtf8);
  run_context run;
  recovery_set set;
  set.run = &run;
  ParFileList& par = set.par;
  if (!write_par_files(work, data, size, par)) return false;
  run.recovery_path = work.path(0);

  uint32_t set_id = get_le32(data + 1);
  // Small tables keep the runs fast; 1024 files still take 2-byte indexes.
  uint32_t file_count = get_le16(data + 5) & 0x3FF;
  bool found = false;
  if (read_main_packet(set, work.buffer(), control & 3, found) == run_status::cancelled)
    return false;
  if (found) {
    const set_parameters& p = set.parameters;
    // Slice size 0: a set of only empty files, without recovery blocks.
    if (p.slice_size % 4 != 0 || p.file_count <= 0 || p.file_count > int32_t(kMaxInputFiles) ||
        (p.replace_range <= 0) != (p.slice_size == 0) || p.replace_range > 65535 ||
        (p.slice_size == 0 && p.recovery_count != 0))
      return false;
    set_id = p.set_id;
    if (control & 0x80) file_count = uint32_t(p.file_count);
  }
  if (file_count == 0) file_count = 1;
  if (file_count > kLargestFileCount) return true;

  set.parameters.set_id = set_id;
  set.parameters.file_count = int32_t(file_count);
  if (allocate_file_table(set) != run_status::ok) return false;
  std::string creator;
  std::u16string comment;
  const int flags = ((control & 4) ? kSkipLongPackets : 0) | ((control & 8) ? kSanitizeNames : 0);
  const run_status result = read_set_packets(set, work.buffer(), creator, comment, flags);
  // Only a name that cannot be made valid fails the reading.
  if (result == run_status::cancelled ||
      (result == run_status::error && (flags & kSanitizeNames) == 0))
    return false;
  if (par.par_count < 0 || par.par_count > 2 || creator.size() > 127 || comment.size() >= 1024)
    return false;
  return tables_hold(set, result == run_status::ok && (flags & kSanitizeNames));
}

}  // namespace reader_exercise
