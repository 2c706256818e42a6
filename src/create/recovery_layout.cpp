/*
 * Spreads recovery blocks over recovery files, names those files and fixes each packet's byte
 * offset inside one. blocks_in_file must be called for files 0, 1, 2 in turn, as it carries its
 * running position, previous size and weight in a BlockWalk. The offset functions all derive from
 * the same block count and repetition, so they agree with recovery_file_size.
 */
#include "create/recovery_layout.h"

#include <cstdio>

#include "common/paths.h"
#include "create/create_plan.h"

namespace {

// Characters after the last dot of a file name that still make it an
// extension kept at the end of recovery file names.
constexpr size_t kExtensionChars = 4;

// Where the index file's extension (if it keeps one) starts: the recovery
// file numbers go there.
size_t index_stem_end(std::u16string_view index_path) {
  // The dot counts only inside the file name part and with at most kExtensionChars after it: for
  // "set.par2" the numbers go before ".par2", otherwise at the end.
  const size_t dot = index_path.rfind(u'.');
  if (dot != index_path.npos && dot >= file_name_part(index_path) &&
      index_path.size() - dot - 1 <= kExtensionChars)
    return dot;
  return index_path.size();
}

int digits(int64_t value) {
  int count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

// Blocks of file i before the cap at the blocks still to give.
int64_t uncapped_blocks(const RecoverySpread& spread, int32_t i, const BlockWalk& walk) {
  const int64_t f = spread.blocks;
  switch (spread.distribution) {
    case slice_distribution::uniform:
      // For example, 10 blocks over 3 files give 4, 3 and 3.
      return f / spread.files + (i < f % spread.files ? 1 : 0);
    case slice_distribution::variable: {
      if (i == spread.files - 1) return f - walk.first;
      const int64_t limit = spread.limit > 0 ? spread.limit : 1;
      // The planned file count keeps i below 15; the cap only guards the shift.
      const int64_t m = ((int64_t{1} << (i < 40 ? i : 40)) * f + limit / 2) / limit;
      return walk.previous < m ? m : walk.previous + 1;
    }
    default:
      // Power-of-two and decimal: the walk's weight, capped at the limit.
      return walk.weight < spread.limit ? walk.weight : spread.limit;
  }
}

}  // namespace

int64_t next_block_weight(slice_distribution distribution, int32_t i, int64_t weight,
                          int32_t limit) {
  if (weight >= limit) return weight;
  if (distribution == slice_distribution::power_of_two) return weight * 2;
  switch (i % 4) {
    case 1:
    case 3:
      return weight * 2;
    case 2:
      // Halves and multiplies by 5, turning 2 into 5 and 20 into 50; case 0 repeats the weight.
      return weight / 2 * 5;
    default:
      return weight;
  }
}

RecoverySpread planned_spread(const create_plan& plan) {
  RecoverySpread spread;
  spread.blocks = plan.recovery_count;
  spread.files = plan.recovery_file_count;
  spread.limit = plan.file_block_limit;
  spread.distribution = plan.options.distribution;
  return spread;
}

int32_t blocks_in_file(const RecoverySpread& spread, int32_t i, BlockWalk& walk) {
  int64_t count = uncapped_blocks(spread, i, walk);
  // Files reached after the blocks run out get 0.
  if (walk.first + count > spread.blocks) count = spread.blocks - walk.first;
  if (count < 0) count = 0;
  walk.first += static_cast<int32_t>(count);
  walk.previous = static_cast<int32_t>(count);
  walk.weight = next_block_weight(spread.distribution, i, walk.weight, spread.limit);
  return static_cast<int32_t>(count);
}

NameWidths name_widths(const RecoverySpread& spread, bool index_names) {
  NameWidths widths;
  if (index_names) {
    widths.first = digits(spread.files);
    return widths;
  }
  int32_t last_first = 0, largest = 0;
  // Only the last file's first block and the largest count need widths, as no other name shows a
  // wider number.
  walk_recovery_files(spread, [&](const RecoveryFile& file) {
    last_first = file.first;
    if (file.blocks > largest) largest = file.blocks;
  });
  widths.first = digits(last_first);
  widths.second = digits(largest);
  return widths;
}

void recovery_file_name(std::u16string_view index_path, bool index_names,
                        const NameWidths& widths, const RecoveryFile& file, std::u16string& name) {
  const size_t stem_end = index_stem_end(index_path);
  char number[64];
  if (index_names) {
    std::snprintf(number, sizeof number, ".vol_%0*d", widths.first, file.index + 1);
  } else {
    // For example, widths 2 and 2, first 12 and 34 blocks give ".vol12+34", so "set.par2" yields
    // "set.vol12+34.par2".
    std::snprintf(number, sizeof number, ".vol%0*d+%0*d", widths.first, file.first, widths.second,
                  file.blocks);
  }
  name.assign(index_path.substr(0, stem_end));
  // snprintf writes ASCII here, so each byte widens to one UTF-16 unit.
  for (const char* c = number; *c != 0; ++c) name += static_cast<char16_t>(*c);
  name.append(index_path.substr(stem_end));
}

bool is_recovery_file_name(std::u16string_view index_path, std::u16string_view path) {
  const size_t stem_end = index_stem_end(index_path);
  const std::u16string_view stem = index_path.substr(0, stem_end);
  const std::u16string_view ext = index_path.substr(stem_end);
  if (path.size() <= stem.size() + ext.size() || !names_equal(path.substr(0, stem.size()), stem) ||
      !names_equal(path.substr(path.size() - ext.size()), ext))
    return false;
  const std::u16string_view number =
      path.substr(stem.size(), path.size() - stem.size() - ext.size());
  // The first four characters of the middle are left to is_volume_suffix; from the fifth on only
  // digits, '+', '-' and '_' pass.
  return is_volume_suffix(number) && number.find_first_not_of(u"0123456789+-_", 4) == number.npos;
}

int32_t repetition_count(int32_t blocks, int limit) {
  int32_t count = 1;
  // For example, 20 blocks: 4 and 16 fit, giving 3 copies; up to 3 blocks give 1.
  for (int64_t power = 4; power <= blocks; power *= 4) ++count;
  if (limit > 0 && count > limit) count = limit;
  return count;
}

uint64_t recovery_file_size(const FileShape& shape, const PacketSizes& sizes) {
  return closing_offset(shape, sizes) + sizes.closing;
}

uint64_t block_packet_offset(const FileShape& shape, const PacketSizes& sizes, int32_t j) {
  // Copy k follows packet floor(k n / r); before packet j + 1 lie the copies
  // with k n < (j + 1) r.
  const int64_t n = shape.blocks, r = shape.repetition;
  // Worked: n = 20, r = 3 puts copies after packets 6, 13 and 20; block 6 has (7 * 3 - 1) / 20 = 1
  // copy before it, just after copy 1 at 6 blocks and 0 copies.
  int64_t copies = n > 0 ? ((j + 1) * r - 1) / n : 0;
  if (copies > r) copies = r;
  return uint64_t(j) * sizes.block + uint64_t(copies) * sizes.common;
}

uint64_t common_copy_offset(const FileShape& shape, const PacketSizes& sizes, int32_t k) {
  const int64_t after = int64_t{k} * shape.blocks / shape.repetition;
  return uint64_t(after) * sizes.block + uint64_t(k - 1) * sizes.common;
}

uint64_t closing_offset(const FileShape& shape, const PacketSizes& sizes) {
  return uint64_t(shape.blocks) * sizes.block + uint64_t(shape.repetition) * sizes.common;
}
