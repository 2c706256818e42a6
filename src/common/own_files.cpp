/*
 * Makes and recognises a run's own files. The run mark is the process id in hex and eight hex
 * digits of an MD5-based hash of the process start time, computed once per process. The proof
 * hashes the file's last name component up to the proof, together with its volume serial and file
 * index. create_own_file prefers an unnamed file linked in under its final name and falls back to
 * create_named. is_dead_runs_file parses a name back into its parts, recomputes the proof from the
 * entry's identity and asks whether the process is gone.
 */
#include "common/own_files.h"

#include <cstdint>
#include <vector>

#include "checksum/md5.h"
#include "common/paths.h"

namespace {

constexpr std::u16string_view kEnd = u".tmp";
constexpr std::u16string_view kProvisionalEnd = u".new";
constexpr size_t kHashDigits = 8;
constexpr size_t kMostIdDigits = 8;

// Writes at least digits lower-case hex digits, and more when the value needs them: 0x1a with 8
// gives 0000001a, and with 1 gives 1a. A uint32_t never needs more than the 8 slots of text.
void append_hex(std::u16string& out, uint32_t value, size_t digits) {
  char16_t text[8];
  size_t length = 0;
  do {
    text[length++] = u"0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0 || length < digits);
  while (length > 0) out += text[--length];
}

// The value of 1 to most lower-case hex digits; false for anything else.
bool parse_hex(std::u16string_view text, size_t most, uint32_t& value) {
  // At most 8 digits for a uint32_t, so the shifts lose no bits; upper-case letters are refused,
  // which matches what append_hex writes.
  if (text.empty() || text.size() > most) return false;
  value = 0;
  for (const char16_t c : text) {
    const int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
  }
  return true;
}

void add_bytes(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  // Little-endian: the lowest byte of value first.
  for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

uint32_t hash32(const std::vector<uint8_t>& bytes) {
  uint8_t digest[16];
  md5_compute(bytes.data(), bytes.size(), digest);
  // The first four digest bytes, read as a little-endian number.
  return uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 |
         uint32_t(digest[3]) << 24;
}

uint32_t start_hash(uint64_t started) {
  std::vector<uint8_t> bytes;
  add_bytes(bytes, started, 8);
  return hash32(bytes);
}

// This process: "<id>-<start>".
const std::u16string& run_mark() {
  // A static local, so it is computed on first use and is the same for every file of this process.
  static const std::u16string mark = [] {
    uint64_t started = 0;
    platform::process_state(platform::process_id(), started);
    std::u16string text;
    append_hex(text, platform::process_id(), 1);
    text += u'-';
    append_hex(text, start_hash(started), kHashDigits);
    return text;
  }();
  return mark;
}

// The proof of a name: named is its last component up to the proof.
uint32_t proof_of(std::u16string_view named, const platform::FileIdentity& id) {
  std::vector<uint8_t> bytes;
  // Each UTF-16 unit becomes two bytes, then the volume serial and the two index halves become
  // four bytes each; own_name and is_dead_runs_file must build the same bytes for the proof to
  // match.
  for (const char16_t c : named) add_bytes(bytes, c, 2);
  add_bytes(bytes, id.volume_serial, 4);
  add_bytes(bytes, id.index_high, 4);
  add_bytes(bytes, id.index_low, 4);
  return hash32(bytes);
}

// stem.run, then the proof of the file: its name.
std::u16string own_name(const std::u16string& named, const platform::FileIdentity& id) {
  std::u16string name = named;
  name += u'-';
  // Only the last component of named goes into the proof, which is the same text parse_own_name
  // yields as parts.named, so is_dead_runs_file hashes exactly what was hashed here.
  append_hex(name, proof_of(std::u16string_view(named).substr(file_name_part(named)), id), kHashDigits);
  name += kEnd;
  return name;
}

struct own_name_parts {
  std::u16string_view named;   // the name up to the proof
  uint32_t process = 0;
  uint32_t start = 0;
  uint32_t proof = 0;
};

// A name (one component) of the form stem.<run>-<proof>.tmp.
bool parse_own_name(std::u16string_view name, own_name_parts& parts) {
  // For a.txt.1a-0123abcd-89ef0123.tmp, body drops .tmp and the last dot gives the tag
  // 1a-0123abcd-89ef0123. Its dashes are at 2 and 11, so named is a.txt.1a-0123abcd. The id needs
  // 1 to 8 digits, and the start and proof exactly 8 each. A tag with a single dash fails.
  if (!name.ends_with(kEnd)) return false;
  const std::u16string_view body = name.substr(0, name.size() - kEnd.size());
  const size_t dot = body.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string_view tag = body.substr(dot + 1);
  const size_t first = tag.find(u'-');
  const size_t second = tag.rfind(u'-');
  if (first == std::u16string_view::npos || first == second) return false;
  parts.named = body.substr(0, dot + 1 + second);
  return parse_hex(tag.substr(0, first), kMostIdDigits, parts.process) &&
         tag.size() - second - 1 == kHashDigits && second - first - 1 == kHashDigits &&
         parse_hex(tag.substr(first + 1, kHashDigits), kHashDigits, parts.start) &&
         parse_hex(tag.substr(second + 1), kHashDigits, parts.proof);
}

// The file made under a provisional name of this run, then renamed to its
// own name: where the system makes no unnamed files.
platform::File create_named(const std::u16string& named, std::u16string& path) {
  platform::File file;
  path = named;
  path += kProvisionalEnd;
  // create_new refuses an existing name, so nothing already at the .new name is opened or cut.
  if (!file.open(path, platform::OpenMode::create_new)) return file;
  platform::FileIdentity id;
  const bool identified = platform::file_identity(file, id);
  // Windows renames no file that is open without delete sharing.
  file.close();
  const std::u16string final_name = identified ? own_name(named, id) : std::u16string();
  if (identified && platform::move_file(path, final_name)) {
    path = final_name;
    if (file.open(path, platform::OpenMode::read_write)) return file;
  }
  // Reached when identity, rename or reopen failed; path is whichever name the file has now, and
  // the error is saved around the delete so the caller sees the error of the failing step.
  const int error = platform::last_error();
  platform::delete_file(path);
  platform::set_last_error(error);
  return file;
}

}  // namespace

platform::File create_own_file(std::u16string_view stem, std::u16string& path) {
  std::u16string named(stem);
  named += u'.';
  named += run_mark();
  std::u16string folder;
  dir_part(stem, folder);
  platform::File file;
  platform::FileIdentity id;
  // dir_part keeps the trailing separator, and is empty when stem has none.
  if (file.open_unnamed(folder) && platform::file_identity(file, id)) {
    path = own_name(named, id);
    if (file.link_as(path)) return file;
  }
  // The unnamed attempt is closed before the named fallback, whichever step failed.
  file.close();
  return create_named(named, path);
}

platform::File create_own_scratch(std::u16string_view stem, std::u16string& path) {
  std::u16string folder;
  dir_part(stem, folder);
  platform::File file;
  path.clear();
  if (file.open_unnamed(folder)) return file;
  path = stem;
  path += u'.';
  path += run_mark();
  path += kEnd;
  // Whether this open succeeded is left to the caller, which checks the returned file.
  file.open(path, platform::OpenMode::temporary);
  return file;
}

bool is_own_suffix(std::u16string_view rest) {
  // One component: the only dots are the one before the run and the end's.
  own_name_parts parts;
  // .1a-0123abcd-89ef0123.tmp passes; a rest with another dot before the run, such as
  // .x.1a-0123abcd-89ef0123.tmp, fails because its second dot is not the one of .tmp.
  return rest.size() > kEnd.size() && rest.starts_with(u'.') &&
         rest.find(u'.', 1) == rest.size() - kEnd.size() && parse_own_name(rest, parts);
}

bool is_dead_runs_file(std::u16string_view path) {
  own_name_parts parts;
  platform::FileInfo entry;
  platform::FileIdentity id;
  // Every check must pass in order: a name of the form; an entry that is a plain file and not a
  // link, directory or special file; and a proof recomputed from the entry's current identity. A
  // copy, or a user's file given such a name, has another index and fails here.
  if (!parse_own_name(path.substr(file_name_part(path)), parts) || !platform::entry_info(path, entry) ||
      entry.is_link || entry.is_directory || entry.is_special || !platform::path_identity(path, id) ||
      proof_of(parts.named, id) != parts.proof)
    return false;
  uint64_t started = 0;
  switch (platform::process_state(parts.process, started)) {
    case platform::ProcessState::gone: return true;
    // A running process with a different start hash is a later process that reused the id, so the
    // maker is gone.
    case platform::ProcessState::running: return start_hash(started) != parts.start;
    case platform::ProcessState::unknown: return false;
  }
  // Reached only for a state value outside the three cases.
  return false;
}
