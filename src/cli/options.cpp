#include "cli/options.h"

#include <string_view>

#include "common/console.h"
#include "common/paths.h"
#include "common/settings.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kU32Max = 0xFFFFFFFFu;

// Up to max_digits decimal digits from the start of text; 0 without any.
uint64_t read_number(std::u16string_view text, int max_digits) {
  uint64_t value = 0;
  for (int i = 0; i < max_digits && i < static_cast<int>(text.size()); ++i) {
    if (text[i] < u'0' || text[i] > u'9') break;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

// The digit at the start of text when it is from 0 to highest, else -1.
int read_digit(std::u16string_view text, int highest) {
  if (text.empty() || text[0] < u'0' || text[0] > u'0' + highest) return -1;
  return text[0] - u'0';
}

uint64_t at_most(uint64_t value, uint64_t limit) { return value < limit ? value : limit; }

void set_field(uint32_t& word, int shift, uint32_t mask, uint32_t value) {
  word = (word & ~(mask << shift)) | (value << shift);
}

// The whole-argument flags; false when name is none of them.
bool apply_flag(std::u16string_view name, CommandLine& line) {
  struct Flag {
    std::u16string_view name;
    uint32_t command_bits;
    uint32_t option_bits;
  };
  static constexpr Flag kFlags[] = {
      {u"f", kCmdFileList, 0},
      {u"fu", kCmdFileList | kCmdFileListUtf8, 0},
      {u"fo", kCmdFilesOnly, 0},
      {u"ri", kCmdIndexNames, 0},
      {u"in", kCmdNoIndex, 0},
      {u"p2", kCmdPar2, 0},
      {u"b", 0, kOptionBackup},
      {u"br", 0, kOptionRecycle},
      {u"h", kCmdListHashes, 0},
  };
  for (const Flag& flag : kFlags) {
    if (name != flag.name) continue;
    line.options |= flag.command_bits;
    settings.option_bits |= flag.option_bits;
    return true;
  }
  if (name == u"uo") {
    settings.console_code_page = platform::kCodePageUtf8;
    return true;
  }
  return false;
}

// A setting kept in a 1-digit field that only its first non-zero value sets.
void set_once(CommandLine& line, int shift, uint32_t mask, int value) {
  if (((line.options >> shift) & mask) == 0) set_field(line.options, shift, mask, value);
}

// The two-letter options with a number behind them; false for any other name.
bool apply_number(std::u16string_view name, CommandLine& line) {
  if (name.size() < 2) return false;
  const std::u16string_view key = name.substr(0, 2), value = name.substr(2);
  RunSettings& s = settings;
  if (key == u"ss") {
    // Rounded up to a multiple of 4 without wrapping past the 32-bit range.
    const uint64_t n = at_most(read_number(value, 10), kU32Max - 3);
    s.slice_size = static_cast<uint32_t>((n + 3) & ~uint64_t{3});
    s.source_count = 0;
    set_field(s.option_bits, kOptionRateShift, 0xFF, 0);
  } else if (key == u"sn") {
    if (s.slice_size == 0) {
      s.source_count = static_cast<int32_t>(at_most(read_number(value, 6), 0x10000));
      set_field(s.option_bits, kOptionRateShift, 0xFF, 0);
    }
  } else if (key == u"sr") {
    if (s.slice_size == 0 && s.source_count == 0)
      set_field(s.option_bits, kOptionRateShift, 0xFF, at_most(read_number(value, 4), 200));
  } else if (key == u"sm") {
    const uint32_t n = static_cast<uint32_t>(at_most(read_number(value, 8), 0x100000)) & ~3u;
    s.option_bits = (s.option_bits & ~kOptionMultipleMask) | n;
  } else if (key == u"lp") {
    const int digit = read_digit(value, 7);
    set_once(line, kCmdRepetitionShift, 7, digit < 0 ? 4 : digit);
  } else if (key == u"rn") {
    s.recovery_count = static_cast<int32_t>(at_most(read_number(value, 6), 0x7FFF));
  } else if (key == u"rr") {
    s.recovery_count = -static_cast<int32_t>(at_most(read_number(value, 5), 1000));
  } else if (key == u"rd") {
    const int digit = read_digit(value, 3);
    set_once(line, kCmdDistributionShift, 3, digit < 0 ? 0 : digit);
  } else if (key == u"rf") {
    s.recovery_file_count = static_cast<int32_t>(at_most(read_number(value, 6), 0x7FFF));
  } else if (key == u"lr") {
    const int32_t n = static_cast<int32_t>(at_most(read_number(value, 6), 0x7FFF));
    s.file_block_limit = n < 1 ? -1 : n;
  } else if (key == u"ls") {
    s.split_size = static_cast<uint32_t>(at_most(read_number(value, 10), kU32Max));
  } else if (key == u"vl") {
    const int digit = read_digit(value, 3);
    set_once(line, kCmdLevelShift, 3, digit < 0 ? 0 : digit);
  } else if (key == u"vs") {
    const uint64_t n = read_number(value, 2);
    s.cache_skip = (n == 8 || n > 15) ? 0 : static_cast<int32_t>(n);
  } else if (key == u"ld") {
    const int digit = read_digit(value, 9);
    s.file_block_limit = digit < 0 ? 0 : digit * 16;
  } else if (key == u"lc") {
    const uint64_t n = read_number(value, 3);
    const int k = static_cast<int>(n % 8);
    if (k != 0 && k < s.cpu_count) s.cpu_count = k;
    if ((n & 8) != 0 && s.cpu_count > 1) --s.cpu_count;
  } else {
    return false;
  }
  return true;
}

// /d and /vd: the full path of an existing folder, ending in a separator.
bool existing_folder(std::u16string_view dir, int limit, std::u16string& out) {
  std::u16string full;
  if (full_path(full, limit, dir) < 0) return false;
  if (!is_separator(full.back())) full += platform::kSeparator;
  platform::FileInfo info;
  if (!platform::file_info(full, info) || !info.is_directory) return false;
  out = std::move(full);
  return true;
}

// The options with text behind a one- or two-letter name.
// 0 applied, 1 an error was printed, -1 not such an option.
int apply_text(std::u16string_view name, CommandLine& line) {
  if (name.starts_with(u"m")) {
    const int digit = read_digit(name.substr(1), 7);
    if (digit >= 0) settings.memory_eighths = digit;
    return 0;
  }
  if (name.starts_with(u"c")) {
    if (name.size() - 1 > kCommentLimit) {
      print("comment is too long\n");
      return 1;
    }
    line.comment.assign(name.substr(1));
    return 0;
  }
  if (name.starts_with(u"vd")) {
    if (existing_folder(name.substr(2), kCacheDirLimit, settings.cache_dir)) return 0;
    print("save-directory is invalid\n");
    return 1;
  }
  if (name.starts_with(u"d")) {
    if (existing_folder(name.substr(1), kBaseDirLimit, settings.base_dir)) return 0;
    print("base-directory is invalid\n");
    return 1;
  }
  return -1;
}

}  // namespace

int parse_options(const std::vector<std::u16string>& args, CommandLine& line) {
  size_t i = 1;
  // The first option fixes the prefix: an argument with the other one is the
  // recovery file.
  const char16_t prefix = args.size() > 1 && !args[1].empty() ? args[1][0] : 0;
  if (prefix == u'/' || prefix == u'-') {
    for (; i < args.size() && !args[i].empty() && args[i][0] == prefix; ++i) {
      const std::u16string_view name = std::u16string_view(args[i]).substr(1);
      if (apply_flag(name, line) || apply_number(name, line)) continue;
      const int text = apply_text(name, line);
      if (text == 0) continue;
      if (text < 0) print_with_path("invalid option, %s\n", args[i]);
      return 1;
    }
  }
  if (i >= args.size()) {
    print("PAR file is not specified\n");
    return 1;
  }
  line.recovery_arg = i;
  return 0;
}
