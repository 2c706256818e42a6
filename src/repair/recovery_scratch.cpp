/*
 * Sets up repair's PAR handle array and its recovery scratch file. open_par_handles sizes the
 * array with one slot per PAR file plus the scratch slot, and creates the scratch under a stem
 * from recovery_scratch_stem. keep_par_file fills the PAR slots and append_block appends corrected
 * recovery blocks to the scratch. drop_empty_scratch closes the scratch when it stayed empty.
 */
#include "repair/recovery_scratch.h"

#include "common/console.h"
#include "common/file_access.h"
#include "common/own_files.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "repair/par_handles.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"

namespace {

constexpr size_t kPathRoom = 1015;     // base directory and name, in characters
constexpr size_t kFirstExtensionDot = 2;
constexpr uint64_t kPacketOverhead = 30;

}  // namespace

void recovery_scratch_stem(const run_context& run, std::u16string& out) {
  const std::u16string_view recovery = run.recovery_path;
  std::u16string_view name = recovery.substr(file_name_part(recovery));
  // The name is cut so the base directory plus name stays within 1015 characters; a base of 1000
  // leaves 15.
  const size_t room = run.base_dir.size() < kPathRoom ? kPathRoom - run.base_dir.size() : 0;
  name = name.substr(0, room);
  const size_t dot = name.rfind(u'.');
  // The extension goes only when its dot is at index 2 or later, so "a.par" gives "a.par_rcv".
  if (dot != std::u16string_view::npos && dot >= kFirstExtensionDot) name = name.substr(0, dot);
  out = run.base_dir;
  out += name;
  out += u"_rcv";
}

run_status open_par_handles(const recovery_set& set, par_handles& handles) {
  // A negative par_count counts as 0; the extra entry is the scratch slot.
  const uint64_t entries = uint64_t(set.par.par_count > 0 ? set.par.par_count : 0) + 1;
  if (!handles.files.allocate(entries)) {
    print("calloc, %d\n", static_cast<int>(entries * sizeof(platform::File)));
    return run_status::error;
  }
  // With no scratch created, its slot stays closed and append_block returns false.
  if (uint64_t(set.parameters.slice_size) + kPacketOverhead > kReadBufferBytes)
    return run_status::ok;
  std::u16string stem, path;
  recovery_scratch_stem(*set.run, stem);
  handles.scratch() = create_own_scratch(stem, path);
  if (!handles.scratch().is_open()) {
    print_system_error();
    print_with_path("cannot create file, %s\n", display_path(path));
    return run_status::error;
  }
  return run_status::ok;
}

void par_handles::keep_par_file(int32_t number, platform::File file) {
  // Numbers from scratch_index on are dropped, so the scratch slot is never overwritten.
  if (number >= 0 && number < scratch_index()) files[size_t(number)] = std::move(file);
}

bool par_handles::append_block(const uint8_t* data, size_t length, recovery_entry& entry) {
  platform::File& file = scratch();
  int64_t end = 0;
  if (!file.is_open() || !file.size(end) || file_write_data(file, end, data, length) != 0)
    return false;
  // The block's offset is the old end of the scratch, where the appended bytes begin.
  entry = {end, scratch_index(), {recovery_how::in_scratch}};
  return true;
}

void drop_empty_scratch(par_handles& handles) {
  platform::File& scratch = handles.scratch();
  int64_t size = 0;
  // The scratch stays open when its size cannot be read.
  if (scratch.is_open() && scratch.size(size) && size == 0) scratch.close();
}
