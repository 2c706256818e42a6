/*
 * Fills one file record per name of the plan's name table with its size and the CRC-32 of its
 * head, then checks the summed sizes and slice counts against the plan. Directories keep a record
 * with size 0 and are not hashed. Empty files count toward the total but get no slices and no head
 * CRC.
 */
#include "create/collect_file_info.h"

#include <string>

#include "checksum/crc.h"
#include "common/console.h"
#include "common/name_list.h"
#include "create/create_plan.h"
#include "create/input_files.h"
#include "format/bodies.h"
#include "platform/platform.h"

bool file_hash_16(std::u16string_view path, uint32_t& crc) {
  platform::File file;
  uint8_t head[kHeadCrcBytes];
  size_t got = 0;
  if (!file.open(path, platform::OpenMode::read) || !file.read(head, sizeof head, got))
    return false;
  // The CRC register starts at all ones and is inverted at the end; only the got bytes actually
  // read are hashed.
  crc = ~crc32_update(0xFFFFFFFF, head, got);
  return true;
}

namespace {

// Counts of the plan for the sizes found now.
struct SizeTotals {
  int64_t total = 0;
  int64_t slices = 0;
  int64_t full_slices = 0;
};

bool matches_plan(const create_plan& plan, const SizeTotals& found) {
  return found.total == plan.total_size && found.slices == plan.slice_count &&
         found.full_slices == plan.full_slice_count;
}

}  // namespace

run_status collect_file_info(const create_plan& plan, file_entry* files) {
  const NameList& names = plan.names;
  const uint32_t slice = plan.slice_size;
  SizeTotals found;
  int32_t i = 0;
  // The loop walks the name table with next_name, and i counts records, so files needs one entry
  // per name. The increment also runs for directories, which keeps record i matched to name i.
  for (int offset = 0; offset < names.length; offset = next_name(names, offset), ++i) {
    file_entry& file = files[i];
    // Resetting the record first leaves directories and empty files with zero size and a zero head
    // CRC.
    file = file_entry();
    file.name = offset;
    const std::u16string path = input_path(plan, file);
    platform::FileInfo attributes;
    if (input_file_info(plan, input_name(plan, file), attributes) != run_status::ok)
      return run_status::error;
    if (attributes.is_directory) continue;
    file.size = attributes.size;
    found.total += file.size;
    if (file.size == 0) continue;
    // With a slice size of 0, no slices are counted. For example, a 10000-byte file with 4096-byte
    // slices adds 2 full slices.
    if (slice != 0) {
      found.slices += static_cast<int64_t>(slice_count(static_cast<uint64_t>(file.size), slice));
      found.full_slices += file.size / slice;
    }
    if (!file_hash_16(path, file.head_crc)) {
      print_system_error();
      print_with_path("file_hash_16, %s\n", input_name(plan, file));
      return run_status::error;
    }
  }
  // A file that changed size since the plan would get slices, source blocks
  // and packets the plan has no room for.
  if (!matches_plan(plan, found)) {
    print("input file size has changed\n");
    return run_status::error;
  }
  return run_status::ok;
}
