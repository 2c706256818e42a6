#include "cli/options.h"

#include <optional>
#include <string_view>

#include "common/console.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kU32Max = 0xFFFFFFFFu;

// What an option argument came to.
enum class Parsed { applied, not_this, bad_value, reported };

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number behind an option name, read as at most max_digits digits.
// Windows reads the digits at its start and ignores the rest (none read as
// 0). The shell's rules take digits only, all of them: a longer number
// stands for the largest one of max_digits digits, which the option's own
// cap then lowers. nullopt for anything but digits there.
std::optional<uint64_t> read_number(std::u16string_view text, int max_digits) {
  size_t digits = 0;
  while (digits < text.size() && is_digit(text[digits])) ++digits;
  if (kShellCommandLine && digits != text.size()) return std::nullopt;
  const bool longer = digits > static_cast<size_t>(max_digits);
  uint64_t value = 0;
  for (size_t i = 0; i < digits && i < static_cast<size_t>(max_digits); ++i)
    value = value * 10 + (kShellCommandLine && longer ? 9 : text[i] - u'0');
  return value;
}

// The one digit behind an option name when it is from 0 to highest, else
// -1, which each option reads as its own default. The shell's rules take no
// value or one digit in that range only: nullopt for anything else.
std::optional<int> read_digit(std::u16string_view text, int highest) {
  if (text.empty()) return -1;
  const bool in_range = text[0] >= u'0' && text[0] <= u'0' + highest;
  if (kShellCommandLine && (!in_range || text.size() != 1)) return std::nullopt;
  return in_range ? text[0] - u'0' : -1;
}

uint64_t at_most(uint64_t value, uint64_t limit) { return value < limit ? value : limit; }

// A flag that sets one bool of Fields.
template <typename Fields>
struct Flag {
  std::u16string_view name;
  bool Fields::*field;
};

template <typename Fields, size_t N>
bool set_flag(std::u16string_view name, const Flag<Fields> (&flags)[N], Fields& fields) {
  for (const Flag<Fields>& flag : flags) {
    if (name != flag.name) continue;
    fields.*flag.field = true;
    return true;
  }
  return false;
}

// The whole-argument flags; false when name is none of them.
bool apply_flag(std::u16string_view name, CommandLine& line, run_context& run,
                create_options& options) {
  static constexpr Flag<CommandLine> kLineFlags[] = {
      {u"f", &CommandLine::file_list},
      {u"fo", &CommandLine::files_only},
      {u"h", &CommandLine::list_hashes},
  };
  static constexpr Flag<create_options> kCreateFlags[] = {
      {u"ri", &create_options::index_names},
      {u"in", &create_options::no_index},
      {u"p2", &create_options::par2},
  };
  if (set_flag(name, kLineFlags, line) || set_flag(name, kCreateFlags, options)) return true;
  if (name == u"fu") {
    line.file_list = true;
    line.file_list_utf8 = true;
    return true;
  }
  // The recycle bin wins over plain backups, whatever the order.
  if (name == u"b") {
    if (run.keep_old == KeepOld::none) run.keep_old = KeepOld::backup;
    return true;
  }
  if (name == u"br") {
    run.keep_old = KeepOld::recycle;
    return true;
  }
  if (name == u"uo") {
    set_console_code_page(platform::kCodePageUtf8);
    return true;
  }
  if (kShellCommandLine && name == u"o") {
    options.replace_set = true;
    return true;
  }
  return false;
}

// A one-digit option that only its first non-zero value sets.
template <typename T>
void set_once(T& field, T value) {
  if (field == T{}) field = value;
}

// A two-letter option with a number behind it: how many digits it reads,
// or for a one-digit option the highest digit it takes.
struct NumberOption {
  std::u16string_view key;
  int digits;
  int highest = -1;   // one-digit options only
};
constexpr NumberOption kNumberOptions[] = {
    {u"ss", 10}, {u"sn", 6},    {u"sr", 4}, {u"sm", 8},    {u"lp", 1, 7},
    {u"rn", 6},  {u"rr", 5},    {u"rd", 1, 3}, {u"rf", 6}, {u"lr", 6},
    {u"ls", 10}, {u"vl", 1, 3}, {u"vs", 2}, {u"ld", 1, 9}, {u"lc", 3},
};

// /lr and /ld are one setting on the command line, the later one wins: its
// value is create's limit of blocks per recovery file and, when it is a
// digit times 16, the damage class verify and repair accept.
void set_block_limit(int32_t value, run_context& run, create_plan& plan) {
  plan.file_block_limit = value;
  run.partial_limit = value >= 0x10 && value <= 0x90 && value % 16 == 0 ? value : 0;
}

// Sets what option key says with its value n (for a one-digit option the
// digit, or -1 for none or another character).
void set_number(std::u16string_view key, int64_t n, CommandLine& line, run_context& run,
                create_plan& plan) {
  const uint64_t u = n < 0 ? 0 : static_cast<uint64_t>(n);
  if (key == u"ss") {
    // Rounded up to a multiple of 4 without wrapping past the 32-bit range.
    const uint64_t size = at_most(u, kU32Max - 3);
    plan.slice_size = static_cast<uint32_t>((size + 3) & ~uint64_t{3});
    plan.source_count = 0;
    plan.source_rate = 0;
  } else if (key == u"sn") {
    if (plan.slice_size == 0) {
      plan.source_count = static_cast<int32_t>(at_most(u, 0x10000));
      plan.source_rate = 0;
    }
  } else if (key == u"sr") {
    if (plan.slice_size == 0 && plan.source_count == 0)
      plan.source_rate = static_cast<int32_t>(at_most(u, 200));
  } else if (key == u"sm") {
    plan.slice_multiple = static_cast<uint32_t>(at_most(u, 0x100000)) & ~3u;
  } else if (key == u"lp") {
    set_once(plan.options.repetition_limit, n < 0 ? 4 : static_cast<int>(n));
  } else if (key == u"rn") {
    plan.recovery_count = static_cast<int32_t>(at_most(u, 0x7FFF));
  } else if (key == u"rr") {
    plan.recovery_count = -static_cast<int32_t>(at_most(u, 1000));
  } else if (key == u"rd") {
    set_once(plan.options.distribution,
             n < 0 ? slice_distribution::uniform : static_cast<slice_distribution>(n));
  } else if (key == u"rf") {
    plan.recovery_file_count = static_cast<int32_t>(at_most(u, 0x7FFF));
  } else if (key == u"lr") {
    const int32_t limit = static_cast<int32_t>(at_most(u, 0x7FFF));
    set_block_limit(limit < 1 ? -1 : limit, run, plan);
  } else if (key == u"ls") {
    plan.split_size = static_cast<uint32_t>(at_most(u, kU32Max));
  } else if (key == u"vl") {
    set_once(line.verification_level, n < 0 ? 0 : static_cast<int>(n));
  } else if (key == u"vs") {
    run.cache_skip = (u == 8 || u > 15) ? 0 : static_cast<int32_t>(u);
  } else if (key == u"ld") {
    set_block_limit(n < 0 ? 0 : static_cast<int32_t>(n) * 16, run, plan);
  } else if (key == u"lc") {
    int32_t& cpus = run.machine.cpu_count;
    const int k = static_cast<int>(u % 8);
    if (k != 0 && k < cpus) cpus = k;
    if ((u & 8) != 0 && cpus > 1) --cpus;
  }
}

Parsed apply_number(std::u16string_view name, CommandLine& line, run_context& run,
                    create_plan& plan) {
  if (name.size() < 2) return Parsed::not_this;
  const std::u16string_view key = name.substr(0, 2), text = name.substr(2);
  for (const NumberOption& option : kNumberOptions) {
    if (key != option.key) continue;
    int64_t n = 0;
    if (option.highest >= 0) {
      const std::optional<int> digit = read_digit(text, option.highest);
      if (!digit) return Parsed::bad_value;
      n = *digit;
    } else {
      const std::optional<uint64_t> number = read_number(text, option.digits);
      if (!number) return Parsed::bad_value;
      n = static_cast<int64_t>(*number);
    }
    set_number(key, n, line, run, plan);
    return Parsed::applied;
  }
  return Parsed::not_this;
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
Parsed apply_text(std::u16string_view name, CommandLine& line, run_context& run) {
  if (name.starts_with(u"m")) {
    const std::optional<int> digit = read_digit(name.substr(1), 7);
    if (!digit) return Parsed::bad_value;
    if (*digit >= 0) run.machine.memory_eighths = *digit;
    return Parsed::applied;
  }
  if (name.starts_with(u"c")) {
    if (name.size() - 1 > kCommentLimit) {
      print("comment is too long\n");
      return Parsed::reported;
    }
    line.comment.assign(name.substr(1));
    return Parsed::applied;
  }
  if (name.starts_with(u"vd")) {
    if (existing_folder(name.substr(2), kCacheDirLimit, run.cache_dir)) return Parsed::applied;
    print("save-directory is invalid\n");
    return Parsed::reported;
  }
  if (name.starts_with(u"d")) {
    if (existing_folder(name.substr(1), kBaseDirLimit, run.base_dir)) return Parsed::applied;
    print("base-directory is invalid\n");
    return Parsed::reported;
  }
  return Parsed::not_this;
}

Parsed apply_option(std::u16string_view name, CommandLine& line, run_context& run,
                    create_plan& plan) {
  if (apply_flag(name, line, run, plan.options)) return Parsed::applied;
  const Parsed number = apply_number(name, line, run, plan);
  return number == Parsed::not_this ? apply_text(name, line, run) : number;
}

// Is the argument an option of the prefix? The shell's rules take one with
// a second '/' for a path (/srv/set.pa3), never for a '/' option; a value
// that is a path takes the '-' prefix (-d/srv/data).
bool is_option(std::u16string_view arg, char16_t prefix) {
  if (arg.empty() || arg[0] != prefix) return false;
  return !kShellCommandLine || prefix != u'/' || arg.find(u'/', 1) == arg.npos;
}

}  // namespace

char16_t command_of(std::u16string_view word) {
  if constexpr (!kShellCommandLine) {
    if (word.empty() || std::u16string_view(u"ctvrl").find(word[0]) == word.npos) return 0;
    return word[0];
  }
  static constexpr std::u16string_view kCommands[] = {u"create", u"trial", u"verify", u"repair",
                                                      u"list"};
  for (std::u16string_view command : kCommands)
    if (word == command || word == command.substr(0, 1)) return command[0];
  return 0;
}

run_status parse_options(const std::vector<std::u16string>& args, CommandLine& line,
                         run_context& run, create_plan& plan) {
  size_t i = 1;
  // The first option fixes the prefix: an argument with the other one is the
  // recovery file.
  const char16_t prefix = args.size() > 1 && !args[1].empty() ? args[1][0] : 0;
  for (; i < args.size(); ++i) {
    if (kShellCommandLine && args[i] == u"--") {
      ++i;
      break;
    }
    if ((prefix != u'/' && prefix != u'-') || !is_option(args[i], prefix)) break;
    switch (apply_option(std::u16string_view(args[i]).substr(1), line, run, plan)) {
      case Parsed::applied:
        continue;
      case Parsed::not_this:
      case Parsed::bad_value:
        print_with_path("invalid option, %s\n", args[i]);
        return run_status::error;
      case Parsed::reported:
        return run_status::error;
    }
  }
  if (i >= args.size()) {
    print("PAR file is not specified\n");
    return run_status::error;
  }
  line.recovery_arg = i;
  return run_status::ok;
}
