/*
 * Prints what a create run would write, without writing it: an index file line unless no_index is
 * set, then one line per recovery file from the planned spread, each with its estimated size,
 * packet count and recovery block count, then the total size and an efficiency rate. Sizes are
 * built from packet estimates (common packets, closing packets and one recovery block packet size)
 * and summed into par_total. The rate's products can pass 64 bits, so it uses the two-half Wide
 * arithmetic.
 */
#include "create/trial_recovery_set.h"

#include <cinttypes>
#include <string>

#include "common/console.h"
#include "common/paths.h"
#include "common/text.h"
#include "create/create_plan.h"
#include "create/packet_estimate.h"
#include "create/recovery_layout.h"
#include "format/bodies.h"
#include "format/packet.h"

namespace {

// One line of the listing: size, packets, recovery blocks and the name
// without its folder.
void print_file_line(uint64_t size, int64_t packets, int32_t blocks, std::u16string_view path) {
  std::u16string name;
  copy_file_name(path, name);
  std::string text;
  to_console(name, text, console_code_page());
  // The index file's line shows its 0 blocks the same way.
  print("%13" PRId64 " %7d %6d : \"%s\"\n", static_cast<int64_t>(size), static_cast<int>(packets),
        blocks, text.c_str());
}

// a * b / (c * d) rounded down, exact for any 64-bit factors: the products
// pass 64 bits for sets of some hundred gigabytes. The 32-bit build has no
// 128-bit integers, so they are kept as two halves here.
struct Wide {
  uint64_t hi = 0, lo = 0;
};

// Schoolbook product of 32-bit halves; carry gathers the bits above 32 of the middle column, whose
// three terms sum below 3 * 2^32 and so cannot overflow.
Wide multiply(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const uint64_t low = a0 * b0, mid1 = a1 * b0, mid2 = a0 * b1;
  const uint64_t carry = ((low >> 32) + (mid1 & 0xFFFFFFFF) + (mid2 & 0xFFFFFFFF)) >> 32;
  Wide w;
  // The low half is the wrapped 64-bit product, which the hardware gives directly.
  w.lo = a * b;
  w.hi = a1 * b1 + (mid1 >> 32) + (mid2 >> 32) + carry;
  return w;
}

bool less(const Wide& x, const Wide& y) { return x.hi != y.hi ? x.hi < y.hi : x.lo < y.lo; }

// Restoring long division: bits of n enter rest from the top one at a time, and d is subtracted
// whenever rest is not below it.
uint64_t divide(Wide n, const Wide& d) {
  uint64_t quotient = 0;
  Wide rest;
  for (int bit = 127; bit >= 0; --bit) {
    rest.hi = rest.hi << 1 | rest.lo >> 63;
    rest.lo = rest.lo << 1 | ((bit >= 64 ? n.hi >> (bit - 64) : n.lo >> bit) & 1);
    if (less(rest, d)) continue;
    // The borrow from the low half is taken into the high half's subtraction.
    const uint64_t borrow = rest.lo < d.lo ? 1 : 0;
    rest.lo -= d.lo;
    rest.hi -= d.hi + borrow;
    if (bit < 64) quotient |= uint64_t{1} << bit;
  }
  return quotient;
}

// Recovery blocks per byte written, against source blocks per input byte,
// in tenths of a percent.
int64_t efficiency_rate(const create_plan& plan, uint64_t par_total) {
  // Returns 0 with no source blocks or no output, which also keeps the divisor non-zero.
  if (plan.source_count <= 0 || par_total == 0) return 0;
  const Wide gained =
      multiply(uint64_t(plan.recovery_count) * 1000, static_cast<uint64_t>(plan.total_size));
  // Example: 10 recovery blocks, 1000 input bytes, 100 source blocks, 200 bytes written gives 10 *
  // 1000 * 1000 / (100 * 200) = 500, printed as 50.0%.
  const Wide spent = multiply(static_cast<uint64_t>(plan.source_count), par_total);
  return static_cast<int64_t>(divide(gained, spent));
}

}  // namespace

run_status trial_recovery_set(const create_plan& plan, std::u16string_view comment) {
  const bool no_index = plan.options.no_index;
  const bool par2 = plan.options.par2;
  CommonPackets common;
  // An input file that cannot be examined ends the trial here with an error.
  if (estimate_common_packets(plan, par2, common) != run_status::ok) return run_status::error;
  PacketSizes sizes;
  sizes.common = common.length;
  sizes.closing = estimate_closing_packets(comment, par2, common.par2_length);
  const int32_t closing_count = closing_packet_count(comment, par2);
  // With no recovery blocks no recovery files are listed, whatever the planned file count.
  const int32_t recovery_files = plan.recovery_count > 0 ? plan.recovery_file_count : 0;

  print("\nPAR File count\t: %d\n", recovery_files + (no_index ? 0 : 1));
  print("         size  packet  slice :  file name\n");
  uint64_t par_total = 0;
  if (!no_index) {
    // The index file holds only common and closing packets.
    const uint64_t size = sizes.common + sizes.closing;
    print_file_line(size, int64_t{common.count} + closing_count, 0, plan.run->recovery_path);
    par_total += size;
  }
  if (recovery_files > 0) {
    sizes.block = packet_size(
        static_cast<uint32_t>(recovery_block_body_size(plan.slice_size, plan.replace_range)));
    const bool index_names = plan.options.index_names;
    const RecoverySpread spread = planned_spread(plan);
    const NameWidths widths = name_widths(spread, index_names);
    std::u16string name;
    walk_recovery_files(spread, [&](const RecoveryFile& file) {
      FileShape shape;
      shape.blocks = file.blocks;
      shape.repetition = repetition_count(file.blocks, plan.options.repetition_limit);
      const uint64_t size = recovery_file_size(shape, sizes);
      const int64_t packets =
          file.blocks + int64_t{shape.repetition} * common.count + closing_count;
      recovery_file_name(plan.run->recovery_path, index_names, widths, file, name);
      print_file_line(size, packets, file.blocks, name);
      par_total += size;
    });
  }
  print("\nPAR File total size\t: %" PRId64 "\n", static_cast<int64_t>(par_total));
  const int64_t rate = efficiency_rate(plan, par_total);
  // The rate is in tenths of a percent, so 505 prints as 50.5%.
  print("Efficiency rate\t\t: %d.%d%%\n", static_cast<int>(rate / 10), static_cast<int>(rate % 10));
  print("\nTrial end\n");
  return run_status::ok;
}
