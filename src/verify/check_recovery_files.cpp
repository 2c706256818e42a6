#include "verify/check_recovery_files.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "cache/verification_cache.h"
#include "checksum/burst.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/recovery_sink.h"
#include "set/set_file_reading.h"
#include "verify/report_lines.h"

namespace {

// What a PAR file holds besides packets of the set.
constexpr int kStrayBytes = 0x01;     // bytes of no packet of the set, or a damaged packet
constexpr int kOtherSet = 0x02;       // a packet of another set
constexpr int kReadFailure = 0x80;

constexpr size_t kIndexBytes = 2;     // of a recovery block, before its data

struct par_report {
  int32_t packets = 0;   // packets of the set
  int32_t blocks = 0;    // recovery block packets of the set
  int32_t partial = 0;   // of them, failing their checksum
  int flags = 0;
};

// A window of up to 3 MiB over the file at offset start; packet headers
// are looked for in its first MiB, the rest lets a packet that starts there
// be checked whole.
struct packet_window {
  uint8_t* buffer;
  platform::File& file;
  int64_t size;
  int64_t start = 0;
  size_t data = 0;       // bytes in the window
  bool failed = false;   // a read failed (the bytes are zeros)

  size_t limit() const { return std::min(data, kReadStep); }
  void fill(int64_t at) {
    start = at;
    data = size_t(std::min<int64_t>(size - at, int64_t(kReadBufferBytes)));
    failed |= !read_or_zero(file, at, buffer, data);
  }
  // Moves on by 1 MiB, t along; false once every byte was scanned.
  bool slide(size_t& t) {
    const int64_t next = start + int64_t(data);
    if (next >= size) {
      if (data <= kReadStep) return false;
      std::memmove(buffer, buffer + kReadStep, data - kReadStep);
      data -= kReadStep;
    } else {
      std::memmove(buffer, buffer + kReadStep, 2 * kReadStep);
      const size_t more = size_t(std::min<int64_t>(size - next, int64_t(kReadStep)));
      failed |= !read_or_zero(file, next, buffer + 2 * kReadStep, more);
      data = 2 * kReadStep + more;
    }
    start += int64_t(kReadStep);
    t -= kReadStep;
    return true;
  }
};

struct par_scan {
  recovery_set& set;
  recovery_sink* sink;
  int32_t number;         // of this PAR file among those checked
  uint64_t block_body;    // body length of a usable recovery block packet
  uint32_t width;         // bytes of a file index
  par_report report;
  // End of the last packet taken: after a repaired one, its last 8 bytes
  // are scanned again (they may hide a packet start) without being stray.
  int64_t packet_end = 0;
};

// The index of a recovery block packet of the set that fits the table, or
// -1. body holds at least the index.
int32_t usable_block(const par_scan& scan, const packet_header& header, const uint8_t* body) {
  if (header.set_id != scan.set.parameters.set_id || header.type != packet_recovery_block ||
      header.body_length != scan.block_body || scan.block_body < kIndexBytes)
    return -1;
  const uint16_t index = get_le16(body);
  return index < scan.set.parameters.recovery_count ? index : -1;
}

// A recovery block whose checksum fails: kept with its damage class for
// /ld while no better copy is known.
void note_damaged_block(par_scan& scan, int32_t index, int64_t data_at, uint8_t damage) {
  recovery_entry& entry = scan.set.recovery[size_t(index)];
  if (entry.state.held()) return;
  entry = {data_at, scan.number, {recovery_how::missing, damage}};
  ++scan.report.packets;
  ++scan.report.blocks;
  ++scan.report.partial;
  cache_par_add_block(cache_of(scan.set), index, damage, data_at);
}

// An intact recovery block, or one whose burst was repaired in `repaired`.
// In repair, the repaired bytes go to its sink: those in the PAR file are
// still damaged.
void take_block(par_scan& scan, int32_t index, int64_t data_at, const uint8_t* repaired) {
  ++scan.report.blocks;
  cache_par_add_block(cache_of(scan.set), index,
                      repaired == nullptr ? kCachedBlockIntact : kCachedBlockRepaired, data_at);
  recovery_entry& entry = scan.set.recovery[size_t(index)];
  if (entry.state.intact()) return;
  if (repaired == nullptr || scan.sink == nullptr) {
    entry = {data_at, scan.number, {recovery_how::intact}};
    return;
  }
  // A block that cannot be kept stays as it was.
  scan.sink->append_block(repaired, size_t(scan.block_body) - kIndexBytes, entry);
}

void take_slice_checksums(par_scan& scan, const uint8_t* body, size_t length, bool repaired) {
  slice_checksum_list list;
  recovery_set& set = scan.set;
  if (!parse_slice_checksum_body(body, length, scan.width, list) ||
      list.index >= uint32_t(set.parameters.file_count))
    return;
  file_entry& file = set.files[list.index];
  // An intact packet replaces a repaired one; a repaired one fills a gap.
  if (repaired ? file.checksums != packet_read::none : file.checksums == packet_read::intact)
    return;
  if (slice_count(uint64_t(file.size), set.parameters.slice_size) != list.count) return;
  for (size_t i = 0; i < list.count; ++i)
    set.slices[size_t(file.first_slice) + i].checksum =
        get_slice_checksum(list.entries + i * kSliceChecksumBytes);
  file.checksums = repaired ? packet_read::corrected : packet_read::intact;
}

// A packet that lies whole in the window, intact or repaired.
void take_packet(par_scan& scan, const packet_window& window, size_t t,
                 const packet_header& header, bool repaired) {
  if (header.set_id != scan.set.parameters.set_id) {
    scan.report.flags |= kOtherSet;
    return;
  }
  ++scan.report.packets;
  const uint8_t* body = window.buffer + t + header.header_size();
  if (header.type == packet_slice_checksums) {
    take_slice_checksums(scan, body, header.body_length, repaired);
  } else if (const int32_t index = usable_block(scan, header, body); index >= 0) {
    take_block(scan, index, window.start + int64_t(t + header.header_size() + kIndexBytes),
               repaired ? body + kIndexBytes : nullptr);
  }
}

// A packet too long for the window, checked from the file. Where scanning
// goes on: the packet's end (a file offset, as jump) or t + 6.
size_t take_long_packet(par_scan& scan, packet_window& window, size_t t,
                        const packet_header& header, int64_t& jump) {
  const int64_t at = window.start + int64_t(t);
  const int checked = check_packet_in_file(window.file, at + int64_t(header.covered_offset()),
                                           header.covered_length(), header.checksum);
  const uint8_t* body = window.buffer + t + header.header_size();
  if (checked == 0) {
    if (header.set_id == scan.set.parameters.set_id) {
      ++scan.report.packets;
      if (const int32_t index = usable_block(scan, header, body); index >= 0)
        take_block(scan, index, at + int64_t(header.header_size() + kIndexBytes), nullptr);
    } else {
      scan.report.flags |= kOtherSet;
    }
    jump = at + int64_t(header.size());
    return t;
  }
  if (checked == 2) scan.report.flags |= kReadFailure;
  scan.report.flags |= kStrayBytes;
  if (const int32_t index = usable_block(scan, header, body); index >= 0) {
    uint8_t next[sizeof kPacketMagic];
    const bool followed = read_or_zero(window.file, at + int64_t(header.size()), next, sizeof next) &&
                          is_packet_start(next);
    note_damaged_block(scan, index, at + int64_t(header.header_size() + kIndexBytes),
                       followed ? kRecoveryDamagedEnd : kRecoveryDamaged);
  }
  return t + 6;
}

// A damaged packet in the window: a recovery block among them is kept with
// a class that tells how sure it is that only its data is damaged.
void take_damaged_packet(par_scan& scan, const packet_window& window, size_t t,
                         const packet_header& header) {
  scan.report.flags |= kStrayBytes;
  const uint8_t* body = window.buffer + t + header.header_size();
  const int32_t index = usable_block(scan, header, body);
  if (index < 0) return;
  const size_t end = t + size_t(header.size());
  uint8_t damage = kRecoveryDamaged;
  if (end + sizeof kPacketMagic <= window.data && is_packet_start(window.buffer + end)) {
    damage = kRecoveryDamagedData;
    const uint8_t* data = body + kIndexBytes;
    for (size_t p = 0; p + 8 < header.body_length; ++p) {
      if (is_packet_start(data + p)) {
        damage = kRecoveryDamagedEnd;
        break;
      }
    }
  }
  note_damaged_block(scan, index, window.start + int64_t(t + header.header_size() + kIndexBytes),
                     damage);
}

// One candidate at window offset t; returns where scanning goes on (jump
// receives a file offset instead when a long packet was passed over).
size_t take_candidate(par_scan& scan, packet_window& window, size_t t, int64_t& jump) {
  packet_header header;
  if (window.data - t < sizeof kPacketMagic || !is_packet_start(window.buffer + t)) {
    if (window.start + int64_t(t) >= scan.packet_end) scan.report.flags |= kStrayBytes;
    return t + 1;
  }
  if (!parse_packet_header(window.buffer + t, window.data - t, header) ||
      window.start + int64_t(t) + int64_t(header.size()) > window.size) {
    scan.report.flags |= kStrayBytes;
    return t + 6;
  }
  if (t + header.size() > kReadBufferBytes) return take_long_packet(scan, window, t, header, jump);
  size_t position = 0;
  uint8_t pattern[8];
  const int checked = check_packet(window.buffer + t, window.data - t, header, position, pattern);
  if (checked < 0) {
    take_damaged_packet(scan, window, t, header);
    return t + 6;
  }
  // The repaired burst may have been in the set ID, the type or the index.
  if (checked == 1) parse_packet_header(window.buffer + t, window.data - t, header);
  take_packet(scan, window, t, header, checked == 1);
  scan.packet_end = window.start + int64_t(t + header.size());
  if (checked == 0) return t + size_t(header.size());
  // The file's bytes go back: the next candidate may start among them.
  burst_apply(window.buffer + t, size_t(header.size()), position, pattern);
  return t + size_t(header.size()) - 8;
}

// Ok, or cancelled.
run_status scan_par_file(par_scan& scan, platform::File& file, int64_t size, uint8_t* buffer,
                  std::u16string_view path) {
  packet_window window{buffer, file, size};
  window.fill(0);
  progress_pace pace;
  bool named = false;
  size_t t = 0;
  for (;;) {
    int64_t jump = -1;
    while (t < window.limit() && jump < 0) t = take_candidate(scan, window, t, jump);
    if (pace.due()) {
      const int percent = percent_done(window.start, size);
      if (const run_status shown = named ? progress_update(percent) : progress_file(percent, path);
          shown != run_status::ok)
        return shown;
      named = true;
    }
    if (jump >= 0) {
      if (jump >= size) break;
      window.fill(jump);
      t = 0;
    } else if (!window.slide(t)) {
      break;
    }
  }
  if (window.failed) scan.report.flags |= kReadFailure;
  return run_status::ok;
}

// The stored result of an unchanged file: its counts, and its blocks taken
// as the scan takes them. false when it cannot be read (the cache is off
// then, and the file is scanned).
bool replay_par_file(par_scan& scan, platform::File& file) {
  cached_par_counts counts;
  if (cache_par_load(cache_of(scan.set), scan.number, counts, file, scan.sink, scan.set) < 0)
    return false;
  scan.report = {counts.packets, counts.blocks, counts.partial, counts.flags};
  return true;
}

// Scans the file and gives the cache its result; a failed read may not
// happen again, and a cancelled scan found only part: neither is kept.
// Ok, or cancelled.
run_status scan_and_store(par_scan& scan, platform::File& file, int64_t size, uint8_t* buffer,
                   std::u16string_view path, const platform::FileIdentity& id) {
  verification_cache& cache = cache_of(scan.set);
  const run_status result = scan_par_file(scan, file, size, buffer, path);
  const par_report& report = scan.report;
  if (result != run_status::ok || (report.flags & kReadFailure) != 0) {
    cache_par_finish(cache, -1, 0, 0, 0, id);
  } else {
    cache_par_finish(cache, report.packets, report.blocks, report.partial, uint8_t(report.flags),
                     id);
  }
  return result;
}

// The name in the report: the file name alone beside the named recovery
// file, else the whole path.
void print_par_line(const recovery_set& set, std::u16string_view path, int64_t size,
                    int32_t packets, int32_t blocks, const char* status) {
  const std::u16string_view name = compare_directories(path, set.run->recovery_path) == 0
                                       ? path.substr(file_name_part(path))
                                       : display_path(path);
  const std::string shown = console_text(name);
  progress_end();
  print("%13" PRId64 " %7d %6d %s : \"%s\"\n", size, packets, blocks, status, shown.c_str());
}

}  // namespace

run_status check_recovery_files(recovery_set& set, uint8_t* buffer, recovery_sink* sink) {
  ParFileList& par = set.par;
  const set_parameters& parameters = set.parameters;
  const bool use_damaged = set.run->partial_limit > 0;
  // A set of only empty files has no slice size and no recovery blocks.
  const uint64_t block_body =
      parameters.replace_range > 0
          ? recovery_block_body_size(parameters.slice_size, uint32_t(parameters.replace_range))
          : 0;
  int32_t number = 0;
  for (int at = 0; at < par.paths.length;) {
    const std::u16string path(name_at(par.paths, at));
    platform::File file;
    platform::FileIdentity id;
    int64_t size = 0;
    int cached = 0;
    if (!file.open(path, platform::OpenMode::read) || !file.size(size) ||
        (cached = cache_par_lookup(cache_of(set), file, id)) < 0) {
      drop_par_file(par, at);
      continue;
    }
    par_scan scan{set, sink, number, block_body, index_width(uint32_t(parameters.file_count)),
                  {}};
    if (!(cached == 1 && replay_par_file(scan, file))) {
      if (const run_status scanned = scan_and_store(scan, file, size, buffer, path, id);
          scanned != run_status::ok)
        return scanned;
    }
    // Repair reads the recovery blocks through the file kept open.
    if (sink != nullptr && scan.report.blocks > 0) sink->keep_par_file(number, std::move(file));
    ++number;

    par_report& report = scan.report;
    if (report.flags == 0) {
      print_par_line(set, path, size, report.packets, report.blocks, "Good    ");
      at = next_name(par.paths, at);
    } else if (report.packets == 0) {
      print_par_line(set, path, size, 0, 0, "Useless ");
      // A file of other sets only stays; the others may hold input data.
      if (report.flags == kOtherSet) {
        at = next_name(par.paths, at);
      } else {
        remove_name(par.paths, at);
      }
    } else {
      if (!use_damaged) {
        report.packets -= report.partial;
        report.blocks -= report.partial;
      }
      print_par_line(set, path, size, report.packets, report.blocks, "Damaged ");
      remove_name(par.paths, at);
    }
    console_flush();
  }
  return run_status::ok;
}
