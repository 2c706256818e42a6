#include "set/set_lock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/console.h"
#include "common/paths.h"
#include "format/bodies.h"
#include "format/packet.h"

namespace {

constexpr std::u16string_view kTemporaryEnd = u".tmp";
constexpr size_t kTokenDigits = 16;
// ".", the token and ".tmp" behind the final name.
constexpr size_t kTemporaryTail = 1 + kTokenDigits + kTemporaryEnd.size();
// Listings of a folder where another run keeps moving files into place
// before the lock gives up and counts the set as in use.
constexpr int kListings = 8;

constexpr uint32_t kCreatorBody = uint32_t(kCreatorText.size());
static_assert(kCreatorBody < 0x80, "the creator packet's length takes one byte");
constexpr size_t kCreatorPacket = kPacketFixedSize + 1 + kCreatorBody;

// The set as its files are named: folder, stem without the folder, extension.
struct set_names {
  std::u16string dir;
  std::u16string stem;
  std::u16string extension;
};

set_names names_of(std::u16string_view recovery_path) {
  set_names set;
  std::u16string stem;
  split_recovery_name(recovery_path, stem, set.extension);
  copy_file_name(stem, set.stem);
  dir_part(recovery_path, set.dir);
  return set;
}

bool is_set_file(std::u16string_view name, const set_names& set) {
  std::u16string stem, extension;
  split_recovery_name(name, stem, extension);
  return names_equal(stem, set.stem) && names_equal(extension, set.extension);
}

bool is_token_digit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

// The run token of a temporary name of a file of the set; empty for any
// other name.
std::u16string_view temporary_token(std::u16string_view name, const set_names& set) {
  if (name.size() <= kTemporaryTail || !name.ends_with(kTemporaryEnd) ||
      name[name.size() - kTemporaryTail] != u'.')
    return {};
  const std::u16string_view token = name.substr(name.size() - kTemporaryTail + 1, kTokenDigits);
  for (const char16_t c : token)
    if (!is_token_digit(c)) return {};
  return is_set_file(name.substr(0, name.size() - kTemporaryTail), set) ? token
                                                                       : std::u16string_view{};
}

size_t put_creator_packet(uint8_t* out, uint32_t set_id) {
  const size_t header = packet_header_size(kCreatorBody);
  std::memcpy(out + header, kCreatorText.data(), kCreatorBody);
  put_packet(out, set_id, packet_creator, kCreatorBody, out + header);
  return header + kCreatorBody;
}

enum class listing { done, in_use, changed };

// One pass over the folder. busy receives the path of a file another run
// holds, or of a temporary file that went since the listing (moved into
// place by a run that is writing the set).
listing hold_set_files(const set_names& set, std::u16string_view own, set_lock& lock,
                       std::u16string& busy) {
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed holds nothing this run could write
  // either; the command's own steps say why.
  if (!platform::list_directory(set.dir, set.stem + u"*", entries)) return listing::done;
  // In name order, so that the message names the same file every time.
  std::sort(entries.begin(), entries.end(),
            [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
  for (const platform::DirEntry& entry : entries) {
    if (entry.is_directory) continue;
    const std::u16string_view token = temporary_token(entry.name, set);
    const bool temporary = !token.empty();
    if (temporary ? token == own : !is_set_file(entry.name, set)) continue;
    busy = set.dir + entry.name;
    platform::File file;
    if (!file.open(busy, platform::OpenMode::hold)) {
      const bool gone =
          platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found;
      if (temporary && gone) return listing::changed;
      continue;
    }
    // A file system without locks keeps no one out; nothing to hold there.
    if (!file.try_lock()) {
      if (platform::error_kind(platform::last_error()) == platform::ErrorKind::in_use)
        return listing::in_use;
      continue;
    }
    if (!temporary) {
      lock.files.push_back({busy, std::move(file)});
    } else if (ends_with_creator_packet(file)) {
      file.close();
      platform::delete_unlocked_file(busy);
    }
  }
  return listing::done;
}

}  // namespace

run_status lock_recovery_set(std::u16string_view recovery_path, std::u16string_view own,
                             set_lock& lock) {
  const set_names set = names_of(recovery_path);
  std::u16string busy;
  for (int pass = 0; pass < kListings; ++pass) {
    lock.files.clear();
    const listing result = hold_set_files(set, own, lock, busy);
    if (result == listing::done) return run_status::ok;
    if (result == listing::in_use) break;
  }
  lock.files.clear();
  print_with_path("recovery set is in use, %s\n", display_path(busy));
  return run_status::error;
}

void release_set_file(set_lock& lock, std::u16string_view path) {
  std::erase_if(lock.files,
                [&](const held_set_file& held) { return names_equal(held.path, path); });
}

std::u16string run_token() {
  // Two runs of one process (tests) a moment apart still differ.
  static std::atomic<uint32_t> calls{0};
  const uint32_t moment = uint32_t(platform::system_time()) + calls.fetch_add(1);
  char text[kTokenDigits + 1];
  std::snprintf(text, sizeof text, "%08x%08x", unsigned(platform::process_id()), unsigned(moment));
  return std::u16string(text, text + kTokenDigits);
}

std::u16string temporary_path(std::u16string_view path, std::u16string_view token) {
  std::u16string temporary(path);
  temporary += u'.';
  temporary += token;
  temporary += kTemporaryEnd;
  return temporary;
}

bool put_creator_mark(platform::File& file) {
  uint8_t packet[kCreatorPacket];
  return file.write(packet, put_creator_packet(packet, 0));
}

bool ends_with_creator_packet(platform::File& file) {
  uint8_t tail[kCreatorPacket];
  uint8_t expected[kCreatorPacket];
  int64_t size = 0;
  size_t got = 0;
  packet_header header;
  if (!file.size(size) || size < int64_t(kCreatorPacket) ||
      !file.seek(size - int64_t(kCreatorPacket)) || !file.read(tail, kCreatorPacket, got) ||
      got != kCreatorPacket || !parse_packet_header(tail, kCreatorPacket, header))
    return false;
  put_creator_packet(expected, header.set_id);
  return std::memcmp(tail, expected, kCreatorPacket) == 0;
}
