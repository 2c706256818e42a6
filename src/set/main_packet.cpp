#include "set/main_packet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "checksum/burst.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "format/replace_range.h"
#include "format/varint.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"

namespace {

// Body lengths a Main packet can have.
constexpr uint32_t kMainBodyShortest = 4;
constexpr uint32_t kMainBodyLongest = 11;

struct MainSearch {
  uint64_t par_bytes = 0;   // what the PAR files hold in all
  bool found = false;
  main_body body;           // found: the accepted packet's
  uint32_t set_id = 0;
};

// Looks at the packet header at p, with `available` bytes from p on. Returns
// how far to move on, or 0 when p holds an acceptable Main packet.
size_t look_at_candidate(uint8_t* p, size_t available, MainSearch& found) {
  packet_header header;
  // The body length is read as a 32-bit varint: at most 4 bytes.
  if (!parse_packet_header(p, available, header) || header.length_bytes > kVarint32ReadLimit ||
      header.body_length < kMainBodyShortest || header.body_length > kMainBodyLongest)
    return 6;
  size_t position = 0;
  uint8_t pattern[8];
  const int checked = check_packet(p, available, header, position, pattern);
  if (checked < 0) return 6;
  // The repaired burst may have been in the set ID or the type.
  if (checked == 1) parse_packet_header(p, available, header);
  if (header.type == packet_main &&
      parse_main_body(p + header.header_size(), header.body_length, found.body) &&
      file_count_describable(found.body.file_count, found.par_bytes)) {
    found.set_id = header.set_id;
    return 0;
  }
  if (checked == 0) return size_t(header.size());
  // Put the file's bytes back: the next candidate may start among them.
  burst_apply(p, size_t(header.size()), position, pattern);
  return size_t(header.size()) - 8;
}

// Chunks of 1 MiB from the end backwards; the data read before stays
// behind each new chunk, so that a packet starting in it can run on. found
// tells whether the packet was found.
run_status search_file(std::u16string_view path, uint8_t* buffer, int flags, MainSearch& found) {
  platform::File file;
  int64_t size = 0;
  if (!file.open(path, platform::OpenMode::read) || !file.size(size)) return run_status::ok;
  progress_pace pace;
  int64_t position = size;
  size_t valid = 0;   // bytes of the file in the buffer from its start
  while (position > 0) {
    const size_t chunk = size_t(std::min<int64_t>(int64_t(kReadStep), position));
    position -= int64_t(chunk);
    const size_t kept = std::min(valid, kReadBufferBytes - kReadStep);
    std::memmove(buffer + chunk, buffer, kept);
    valid = chunk + kept;
    // A chunk that cannot be read is zero-filled: nothing in it is scanned.
    if (read_or_zero(file, position, buffer, chunk)) {
      for (size_t g = 0; g < chunk;) {
        if (valid - g < sizeof kPacketMagic || buffer[g] != kPacketMagic[0] ||
            !is_packet_start(buffer + g)) {
          ++g;
          continue;
        }
        const size_t step = look_at_candidate(buffer + g, valid - g, found);
        if (step == 0) {
          found.found = true;
          return run_status::ok;
        }
        g += step;
      }
    }
    if ((flags & kMainSearchHalf) != 0 && position <= size / 2) break;
    if (pace.update(percent_done(size - position, size)) != run_status::ok)
      return run_status::cancelled;
  }
  return run_status::ok;
}

}  // namespace

run_status read_main_packet(recovery_set& set, uint8_t* buffer, int flags, bool& found_one) {
  found_one = false;
  const ParFileList& par = set.par;
  const std::u16string& named = set.run->recovery_path;
  MainSearch found;
  run_status result = run_status::ok;
  if (par.par_count > 0) {
    found.par_bytes = par_file_bytes(par);
    result = search_file(named, buffer, flags, found);
  }
  int taken = 1;
  for (int at = 0; result == run_status::ok && !found.found && at < par.paths.length;
       at = next_name(par.paths, at)) {
    if (taken >= par.par_count || ((flags & kMainSearchAll) == 0 && taken >= 2)) break;
    const std::u16string_view path = name_at(par.paths, at);
    if (names_equal(path, named)) continue;
    result = search_file(path, buffer, flags, found);
    ++taken;
  }
  // A cancel has closed the progress line already.
  if (result == run_status::cancelled) return result;
  progress_end();
  if (!found.found) return run_status::ok;
  found_one = true;

  set_parameters& parameters = set.parameters;
  parameters = set_parameters();
  parameters.set_id = found.set_id;
  parameters.slice_size = found.body.slice_size;
  parameters.file_count = static_cast<int32_t>(found.body.file_count);
  parameters.recovery_count = static_cast<int32_t>(found.body.recovery_count);
  parameters.replace_range = static_cast<int32_t>(compute_replace_range(parameters.slice_size));
  print("Recovery Set ID\t\t: %08X\n", parameters.set_id);
  print("Input File Slice size\t: %u\n", parameters.slice_size);
  print("Replace range\t\t: %d\n", parameters.replace_range);
  return run_status::ok;
}
