#include "set/set_packets.h"

#include <algorithm>
#include <cstring>

#include "checksum/burst.h"
#include "common/console.h"
#include "common/progress.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_texts.h"

namespace {

enum class ScanEnd { unreadable, done, all_known, error, cancelled };

struct SetReading {
  std::span<file_entry> files;
  NameList& names;
  uint32_t set_id;
  uint32_t width;   // bytes of a file index
  int flags;
  std::string& creator;
  std::u16string& comment;
  int intact = 0;   // entries with an intact description

  bool all_known() const { return size_t(intact) >= files.size() && !creator.empty(); }
};

// Takes a packet of the set that lies whole in the buffer. 0, or 1 when the
// name table cannot grow.
int take_packet(SetReading& reading, const uint8_t* packet, const packet_header& header,
                bool corrected) {
  const uint8_t* body = packet + header.header_size();
  switch (header.type) {
    case packet_file_description: {
      file_description desc;
      if (!parse_file_description_body(body, header.body_length, reading.width, desc)) return 0;
      return store_file_description(reading.files, reading.names, desc, corrected,
                                    reading.intact);
    }
    case packet_creator:
      keep_creator(reading.creator, body, header.body_length);
      return 0;
    case packet_comment:
      keep_comment(reading.comment, body, header.body_length);
      return 0;
    default:
      return 0;
  }
}

// One PAR file through a window of 3 MiB at file offset `window`: headers are
// looked for in its first MiB (the rest lets packets that start there be
// checked whole), then the window moves on by 1 MiB. A packet too long for
// the window is checked from the file and skipped over.
ScanEnd scan_file(SetReading& reading, std::u16string_view path, uint8_t* buffer, bool& of_set) {
  platform::File file;
  int64_t size = 0;
  if (!file.open(path, platform::OpenMode::read) || !file.size(size)) return ScanEnd::unreadable;
  int64_t window = 0;
  size_t data = size_t(std::min<int64_t>(size, int64_t(kReadBufferBytes)));
  read_or_zero(file, 0, buffer, data);
  size_t t = 0;
  progress_pace pace;
  for (;;) {
    const size_t limit = std::min(data, kReadStep);
    int64_t jump = -1;   // file offset to go on from after a long packet
    while (t < limit) {
      if (data - t < sizeof kPacketMagic || buffer[t] != kPacketMagic[0] ||
          !is_packet_start(buffer + t)) {
        ++t;
        continue;
      }
      packet_header header;
      if (!parse_packet_header(buffer + t, data - t, header) ||
          window + int64_t(t) + int64_t(header.size()) > size) {
        t += 6;
        continue;
      }
      // A file packed with packets, or with long ones to check, takes long
      // between two windows.
      if (pace.update(percent_done(window, size)) != run_status::ok) return ScanEnd::cancelled;
      if (t + header.size() > kReadBufferBytes) {
        if ((reading.flags & kSkipLongPackets) == 0 &&
            check_packet_in_file(file, window + int64_t(t + header.covered_offset()),
                                 header.covered_length(), header.checksum) != 0) {
          t += 6;
          continue;
        }
        if (header.set_id == reading.set_id) of_set = true;
        jump = window + int64_t(t) + int64_t(header.size());
        break;
      }
      size_t position = 0;
      uint8_t pattern[8];
      const int checked = check_packet(buffer + t, data - t, header, position, pattern);
      if (checked < 0) {
        t += 6;
        continue;
      }
      // The repaired burst may have been in the set ID or the type.
      if (checked == 1) parse_packet_header(buffer + t, data - t, header);
      if (header.set_id == reading.set_id) {
        of_set = true;
        if (take_packet(reading, buffer + t, header, checked == 1) != 0) {
          print("add_file_path\n");
          return ScanEnd::error;
        }
      }
      if (checked == 0) {
        t += size_t(header.size());
      } else {
        // The file's bytes go back: the next candidate may start among them.
        burst_apply(buffer + t, size_t(header.size()), position, pattern);
        t += size_t(header.size()) - 8;
      }
    }
    if (reading.all_known()) return ScanEnd::all_known;
    if (pace.update(percent_done(window, size)) != run_status::ok) return ScanEnd::cancelled;

    if (jump >= 0) {
      if (jump >= size) return ScanEnd::done;
      window = jump;
      data = size_t(std::min<int64_t>(size - window, int64_t(kReadBufferBytes)));
      read_or_zero(file, window, buffer, data);
      t = 0;
      continue;
    }
    const int64_t next = window + int64_t(data);
    if (next >= size) {
      if (data <= kReadStep) return ScanEnd::done;
      std::memmove(buffer, buffer + kReadStep, data - kReadStep);
      data -= kReadStep;
    } else {
      // The window is full here: slide it by 1 MiB.
      std::memmove(buffer, buffer + kReadStep, 2 * kReadStep);
      const size_t more = size_t(std::min<int64_t>(size - next, int64_t(kReadStep)));
      read_or_zero(file, next, buffer + 2 * kReadStep, more);
      data = 2 * kReadStep + more;
    }
    window += int64_t(kReadStep);
    t -= kReadStep;
  }
}

}  // namespace

run_status read_set_packets(recovery_set& set, uint8_t* buffer, std::string& creator,
                     std::u16string& comment, int flags) {
  const std::span<file_entry> files = set.files.span();
  ParFileList& par = set.par;
  set.names.clear();
  creator.clear();
  comment.clear();
  SetReading reading{files, set.names, set.parameters.set_id,
                     index_width(uint32_t(files.size())), flags, creator, comment};
  for (int at = 0; at < par.paths.length;) {
    const std::u16string path(name_at(par.paths, at));
    bool of_set = false;
    const ScanEnd end = scan_file(reading, path, buffer, of_set);
    if (end == ScanEnd::error) return run_status::error;
    if (end == ScanEnd::cancelled) return run_status::cancelled;
    if (end == ScanEnd::unreadable || !of_set) {
      drop_par_file(par, at);
    } else {
      at = next_name(par.paths, at);
    }
    if (end == ScanEnd::all_known) break;
  }
  progress_end();
  print_set_texts(creator, comment);
  if ((flags & kSanitizeNames) != 0) return sanitize_file_names(files, set.names);
  return run_status::ok;
}
