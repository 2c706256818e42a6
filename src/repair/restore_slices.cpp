/*
 * Writes lost slices that need no recovery data into the work files of rebuilt files.
 * restore_from_checksums recreates every slice of a file from its CRC-64, buffering the bytes and
 * writing them in order from the start of the work file. restore_matched_slices walks each rebuilt
 * file slice by slice at its byte offset. By the slice's matching state it fills zeros, copies an
 * identical slice from where its data lies, or writes CRC-restored bytes. Work files are taken
 * from set.work_names; only the checksum path creates a missing one.
 */
#include "repair/restore_slices.h"

#include <algorithm>
#include <string>
#include <vector>

#include "checksum/burst.h"
#include "common/console.h"
#include "common/file_access.h"
#include "common/paths.h"
#include "common/progress.h"
#include "platform/platform.h"
#include "repair/repair_paths.h"
#include "repair/work_file.h"
#include "set/recovery_set.h"

namespace {

constexpr size_t kWriteBuffer = 65536;

// Only non-empty files in a rebuild state have slices to write.
bool rebuilt(const file_entry& file) { return file.size > 0 && needs_rebuild(file.state); }

// The work file of file f opened for writing; closed after the messages
// when it cannot be opened. With create_missing, a file that the check left
// without one (a missing file of short slices) gets it now.
platform::File open_work_file(recovery_set& set, int32_t f, bool create_missing = false) {
  // A reference, so a work file created here stays recorded in set.work_names for the later steps.
  std::u16string& path = set.work_names[size_t(f)];
  platform::File work;
  if (path.empty() && create_missing) {
    std::u16string made;
    work = create_work_file(set.run->base_dir, input_path(set, f), set.files[size_t(f)].size, made,
                            reporter());
    if (work.is_open()) {
      path = std::move(made);
      return work;
    }
    // made holds the name that could not be made, so the message names it.
    print_with_path("cannot open file, %s\n", display_path(made));
    return work;
  }
  if (work.open(path, platform::OpenMode::read_write)) return work;
  print_system_error();
  print_with_path("cannot open file, %s\n", display_path(path));
  return work;
}

void restore_bytes(const slice_entry& slice, uint8_t out[8]) {
  crc64_restore(out, slice.length, slice.checksum.crc64_lo, slice.checksum.crc64_hi);
}

// Restores the slices of file f in order from the start of its work file.
run_status restore_file_from_checksums(recovery_set& set, int32_t f) {
  platform::File work = open_work_file(set, f, true);
  if (!work.is_open()) return run_status::error;
  const file_entry& file = set.files[size_t(f)];
  const uint32_t slice_size = set.parameters.slice_size;
  // Ceiling division: a 20-byte file with 8-byte slices has 3 slices, the last 4 bytes long.
  const int64_t count = (file.size + slice_size - 1) / slice_size;
  std::vector<uint8_t> buffer;
  buffer.reserve(kWriteBuffer);
  for (int64_t i = 0; i < count; ++i) {
    const slice_entry& slice = set.slices[size_t(file.first_slice + i)];
    uint8_t bytes[8];
    restore_bytes(slice, bytes);
    // Only the slice's own length is kept, so a short last slice adds fewer than 8 bytes.
    buffer.insert(buffer.end(), bytes, bytes + std::min<uint32_t>(slice.length, 8));
    // Writes when another 8 bytes might not fit or at the last slice; with full 8-byte slices that
    // is every 8192 slices.
    if (buffer.size() + 8 <= kWriteBuffer && i + 1 < count) continue;
    if (!work.write(buffer.data(), buffer.size())) {
      print_system_error();
      return run_status::error;
    }
    buffer.clear();
  }
  return run_status::ok;
}

// Copies slice `from` (length bytes) to position `at` of the work file of
// file f. The slice's data lies where data_path says, at its place in its
// own file; in f's own work file it is read through the open handle.
run_status copy_identical_slice(const recovery_set& set, int32_t f, platform::File& work,
                                int32_t s, int64_t at) {
  const slice_entry& slice = set.slices[size_t(s)];
  const int32_t from = slice.file;
  // For an identical slice, slice.file holds the index of the matching slice, and that slice's
  // file field names the file whose data is read; an index out of range gives owner -1.
  const int32_t owner = from >= 0 && size_t(from) < set.slices.size() ? set.slices[size_t(from)].file : -1;
  if (owner < 0 || size_t(owner) >= set.files.size()) {
    print("file_copy_data, slice %d\n", s);
    return run_status::error;
  }
  // Byte offset of the source slice in its file: with 4096-byte slices, slice 12 of a file whose
  // first slice is 10 lies at 8192.
  const int64_t offset = int64_t(from - set.files[size_t(owner)].first_slice) * set.parameters.slice_size;
  platform::File other;
  platform::File* source = &work;
  if (owner != f) {
    const std::u16string path = data_path(set, owner);
    if (!other.open(path, platform::OpenMode::read)) {
      print_system_error();
      print_with_path("cannot open file, %s\n", display_path(path));
      return run_status::error;
    }
    source = &other;
  }
  if (file_copy_data(*source, offset, work, at, slice.length) != 0) {
    print("file_copy_data, slice %d\n", s);
    return run_status::error;
  }
  return run_status::ok;
}

// Writes one matched slice at position at.
run_status restore_matched_slice(const recovery_set& set, int32_t f, platform::File& work,
                                 int32_t s, int64_t at) {
  const slice_entry& slice = set.slices[size_t(s)];
  switch (slice.state.how) {
    case slice_how::zero:
      if (file_fill_data(work, at, 0, slice.length) == 0) return run_status::ok;
      print("file_fill_data, slice %d\n", s);
      return run_status::error;
    case slice_how::identical:
      return copy_identical_slice(set, f, work, s, at);
    case slice_how::restorable: {
      uint8_t bytes[8];
      restore_bytes(slice, bytes);
      if (file_write_data(work, at, bytes, std::min<uint32_t>(slice.length, 8)) == 0)
        return run_status::ok;
      print("file_write_data, slice %d\n", s);
      return run_status::error;
    }
    // Any other state is left untouched here.
    default:
      return run_status::ok;
  }
}

}  // namespace

run_status restore_from_checksums(recovery_set& set) {
  print("\n");
  progress_start(0, "restore slice");
  progress_pace pace(true);
  const int32_t count = static_cast<int32_t>(set.files.size());
  for (int32_t f = 0; f < count; ++f) {
    // Progress counts files passed, not bytes.
    if (pace.update(f * 100 / count) != run_status::ok) return run_status::cancelled;
    if (!rebuilt(set.files[size_t(f)])) continue;
    if (const run_status restored = restore_file_from_checksums(set, f); restored != run_status::ok)
      return restored;
  }
  progress_end();
  return run_status::ok;
}

run_status restore_matched_slices(recovery_set& set, int32_t matched) {
  print("\n");
  progress_start(0, "restore slice");
  progress_pace pace(true);
  const uint32_t slice_size = set.parameters.slice_size;
  int32_t restored = 0;
  for (int32_t f = 0; f < static_cast<int32_t>(set.files.size()); ++f) {
    const file_entry& file = set.files[size_t(f)];
    if (!rebuilt(file)) continue;
    platform::File work = open_work_file(set, f);
    if (!work.is_open()) return run_status::error;
    int32_t s = file.first_slice;
    for (int64_t at = 0; at < file.size; at += slice_size, ++s) {
      if (const run_status restored = restore_matched_slice(set, f, work, s, at);
          restored != run_status::ok)
        return restored;
      slice_entry& slice = set.slices[size_t(s)];
      // Only states from zero upward were written above, so only those are reassigned and counted.
      if (slice.state.how < slice_how::zero) continue;
      // The slice belongs to file f again; for an identical slice this replaces the index of the
      // slice it was copied from.
      slice.file = f;
      ++restored;
      // max keeps a matched of 0 from dividing by zero; 30 of 120 restored gives 25 percent.
      const int percent = static_cast<int>(int64_t(restored) * 100 / std::max(matched, 1));
      if (pace.update(percent) != run_status::ok) return run_status::cancelled;
    }
  }
  progress_end();
  return run_status::ok;
}
