// libFuzzer target for the PAR2 packet reader: the input is one recovery
// file, scanned, its packets grouped, the sets laid out and the file's set
// listed as the list command does (printed nowhere). Besides the
// sanitizers' checks it traps when the scan's result depends on the size of
// its read window, or a result points outside the file. Seeds: the files of
// a small set made by Debian's par2 and hand-built packets of the types it
// does not write (par2_seeds.py).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/console.h"
#include "par2/par2_layout.h"
#include "par2/par2_set.h"
#include "verify/list_par2_set.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

struct seen {
  uint64_t offset;
  uint64_t length;
  par2_type type;
  std::vector<uint8_t> body;
  bool operator==(const seen&) const = default;
};

std::vector<seen> scan(std::span<const uint8_t> file, size_t window, par2_collection& sets,
                       par2_scan_counts& counts) {
  std::vector<seen> found;
  require(par2_scan_bytes(
      file,
      [&](const par2_packet_view& p) {
        require(p.offset + p.length <= file.size() && p.length >= kPar2PacketHeader);
        require(p.body.size() <= p.length - kPar2PacketHeader);
        found.push_back({p.offset, p.length, p.type, {p.body.begin(), p.body.end()}});
        par2_add_packet(sets, 0, p);
      },
      counts, window));
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  par2_collection sets, small_window_sets;
  par2_scan_counts counts, small_window_counts;
  const std::vector<seen> found = scan(file, kPar2DefaultWindow, sets, counts);
  require(scan(file, kPar2MinWindow, small_window_sets, small_window_counts) == found);
  require(counts.packets == small_window_counts.packets &&
          counts.damaged == small_window_counts.damaged &&
          counts.truncated == small_window_counts.truncated &&
          counts.bad_length == small_window_counts.bad_length && !counts.read_failed);
  require(counts.packets == found.size());

  for (const par2_set& set : sets.sets) {
    for (const auto& [exponent, block] : set.recovery) {
      require(exponent <= 0xFFFF && block.data_offset + block.data_length <= size);
    }
    const par2_layout layout = par2_set_layout(set);
    require(layout.files.size() ==
            (set.has_main ? set.main.recovery_ids.size() + set.main.other_ids.size() : 0));
    for (const par2_layout_file& file : layout.files) {
      if (file.state == par2_file_state::complete && file.slice_count > 0) {
        require(file.checksums != nullptr && file.checksums->slices.size() == file.slice_count);
      }
    }
  }
  const int owner = par2_set_of_file(sets, 0);
  require(sets.sets.empty() ? owner == -1 : owner >= 0 && size_t(owner) < sets.sets.size());

  // Hostile names and comments go through the conversions for the console.
  set_console_sink([](std::string_view) {});
  std::u16string comment;
  const int listed = list_par2_set(sets, comment, true);
  require(listed == 0 || listed == 1 || listed == 4);
  return 0;
}
