#include "create/trial_recovery_set.h"

#include <cinttypes>
#include <string>

#include "common/console.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/text.h"
#include "create/packet_estimate.h"
#include "create/recovery_layout.h"
#include "format/bodies.h"
#include "format/packet.h"

namespace {

constexpr int kFlagNoIndex = 1;
constexpr int kFlagPar2 = 2;

// One line of the listing: size, packets, recovery blocks and the name
// without its folder.
void print_file_line(uint64_t size, int64_t packets, int32_t blocks, std::u16string_view path) {
  std::u16string name;
  copy_file_name(path, name);
  std::string text;
  to_console(name, text, settings.console_code_page);
  // The index file's line shows its 0 blocks the same way.
  print("%13" PRId64 " %7d %6d : \"%s\"\n", static_cast<int64_t>(size), static_cast<int>(packets),
        blocks, text.c_str());
}

// Recovery blocks per byte written, against source blocks per input byte,
// in tenths of a percent.
int64_t efficiency_rate(uint64_t par_total) {
  const RunSettings& run = settings;
  if (run.source_count <= 0 || par_total == 0) return 0;
  const unsigned __int128 gained =
      static_cast<unsigned __int128>(run.recovery_count) * static_cast<uint64_t>(run.total_size) * 1000;
  const unsigned __int128 spent = static_cast<unsigned __int128>(run.source_count) * par_total;
  return static_cast<int64_t>(gained / spent);
}

}  // namespace

int trial_recovery_set(std::u16string& comment, int repetition_limit, int layout, int flags) {
  const RunSettings& run = settings;
  const bool no_index = (flags & kFlagNoIndex) != 0;
  const bool par2 = (flags & kFlagPar2) != 0;
  CommonPackets common;
  if (estimate_common_packets(par2, common) != 0) return 1;
  PacketSizes sizes;
  sizes.common = common.length;
  sizes.closing = estimate_closing_packets(comment, par2, common.par2_length);
  const int32_t closing_count = closing_packet_count(comment, par2);
  const int32_t recovery_files = run.recovery_count > 0 ? run.recovery_file_count : 0;

  print("\nPAR File count\t: %d\n", recovery_files + (no_index ? 0 : 1));
  print("         size  packet  slice :  file name\n");
  uint64_t par_total = 0;
  if (!no_index) {
    const uint64_t size = sizes.common + sizes.closing;
    print_file_line(size, int64_t{common.count} + closing_count, 0, run.recovery_path);
    par_total += size;
  }
  if (recovery_files > 0) {
    sizes.block = packet_size(
        static_cast<uint32_t>(recovery_block_body_size(run.slice_size, run.replace_range)));
    const RecoverySpread spread = planned_spread(layout);
    const NameWidths widths = name_widths(spread, layout);
    std::u16string name;
    walk_recovery_files(spread, [&](const RecoveryFile& file) {
      FileShape shape;
      shape.blocks = file.blocks;
      shape.repetition = repetition_count(file.blocks, repetition_limit);
      const uint64_t size = recovery_file_size(shape, sizes);
      const int64_t packets =
          file.blocks + int64_t{shape.repetition} * common.count + closing_count;
      recovery_file_name(run.recovery_path, layout, widths, file, name);
      print_file_line(size, packets, file.blocks, name);
      par_total += size;
    });
  }
  print("\nPAR File total size\t: %" PRId64 "\n", static_cast<int64_t>(par_total));
  const int64_t rate = efficiency_rate(par_total);
  print("Efficiency rate\t\t: %d.%d%%\n", static_cast<int>(rate / 10), static_cast<int>(rate % 10));
  print("\nTrial end\n");
  return 0;
}
