/*
 * Writes a test set's files into the fixture's temporary folder and reads the set back through the
 * reader functions in verify's order. SetUp prepares the CRC tables and points the run at set.pa3
 * in the folder; read_set searches for PAR files from that run, so SetUp must come first.
 */
#include "verify/set_on_disk.h"

#include <filesystem>
#include <fstream>

#include "checksum/crc.h"
#include "common/console.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "format/replace_range.h"
#include "platform/platform.h"
#include "set/main_packet.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"

void SetOnDisk::SetUp() {
  crc_tables_init();
  set_console_code_page(platform::kCodePageUtf8);
  run.recovery_path = path("set.pa3");
  run.base_dir = dir.u16() + platform::kSeparator;
}

std::u16string SetOnDisk::path(std::string_view name) const {
  // make_preferred turns the '/' in test names into the platform separator.
  return (dir.path() / std::filesystem::path(name).make_preferred()).u16string();
}

void SetOnDisk::write(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file(path(name));
  // Missing parent folders are created, so names with subfolders can be written directly.
  std::filesystem::create_directories(file.parent_path());
  write_bytes(file.u16string(), bytes);
}

std::string SetOnDisk::read(std::string_view name) const {
  std::ifstream in(std::filesystem::path(path(name)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SetOnDisk::write_inputs(const TestSet& set) {
  for (const TestInput& file : set.files()) {
    if (file.name.ends_with('/')) {
      std::filesystem::create_directories(std::filesystem::path(path(file.name)));
    } else {
      write(file.name, file.content);
    }
  }
}

bool SetOnDisk::read_set(recovery_set& set) const {
  // Static: one buffer shared by every call and kept between them.
  static uint8_t buffer[kReadBufferBytes];
  set.run = &run;
  std::string creator;
  std::u16string comment;
  bool found = false;
  // The first failing step ends the reading. A main packet that is not found also fails, since the
  // file table needs its parameters. Names are read with kSanitizeNames.
  if (search_par_files(set.par, run) != run_status::ok ||
      read_main_packet(set, buffer, 0, found) != run_status::ok || !found || allocate_file_table(set) != run_status::ok ||
      read_set_packets(set, buffer, creator, comment, kSanitizeNames) != run_status::ok ||
      layout_slices(set) != 0 || allocate_slice_tables(set) != run_status::ok)
    return false;
  build_slice_tables(set);
  return true;
}

std::string recovery_block(const TestSet& set, uint32_t slice_size, uint16_t index, char fill) {
  // The body is filled with fill, and then its first two bytes are overwritten with the index in
  // little-endian order.
  std::string body(recovery_block_body_size(slice_size, compute_replace_range(slice_size)), fill);
  put_le16(reinterpret_cast<uint8_t*>(body.data()), index);
  return set.packet(packet_recovery_block, body);
}
