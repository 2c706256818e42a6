/*
 * Builds the text keys under which the profile stores record offsets, and wraps every read, write
 * and key update of the record file so that any failure discards the whole cache. A failing call
 * returns false or 0 and leaves nothing partly trusted. Appending always starts at the record's
 * current end and first drops the open PAR and search records. Entries are checked one by one as
 * they are read, and stored offsets are checked against the record's end before use. Names are
 * converted between the record's UTF-8 form with '/' separators and the set's own form.
 */
#include "cache/cache_access.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "common/console.h"
#include "common/file_names.h"
#include "common/text.h"
#include "format/bytes.h"

namespace {

// Room for a name below the base directory, as the set's readers leave it
// (a work file's suffix must fit behind it).
constexpr size_t kNameRoom = 1016;

// Widens each char to one char16_t, which only gives the right text for ASCII input such as the
// digits and hex letters produced by snprintf here.
std::u16string widen(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

std::u16string file_key(const platform::FileIdentity& id) {
  char text[32];
  // For example, high 0x1, low 0x2 and serial 0xAB give "100000002000000AB". The longest result is
  // 24 characters plus the terminator, so 32 is enough.
  std::snprintf(text, sizeof text, "%X%08X%08X", id.index_high, id.index_low, id.volume_serial);
  return widen(text);
}

std::u16string numbered_key(int32_t number, const platform::FileIdentity& id) {
  // For example, number 3 gives "3_" followed by the file key.
  return decimal(number) + u"_" + file_key(id);
}

std::u16string decimal(int64_t number) {
  // 24 bytes hold the longest int64 text, "-9223372036854775808" (20 characters), plus the
  // terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%" PRId64, number);
  return widen(text);
}

bool settled(const platform::FileIdentity& id) {
  // Both times are cut to whole seconds, so a file written earlier in the current second is not
  // settled yet.
  return platform::unix_time32(id.last_write_time) < platform::unix_time32(platform::system_time());
}

bool cache_read(verification_cache& cache, int64_t at, void* buffer, size_t count) {
  const record_read result = cache.record.read(at, buffer, count);
  if (result == record_read::ok) return true;
  // Only a failed read prints the system's message. Any other result that is not ok (bytes
  // missing) still discards the cache, but silently.
  if (result == record_read::failed) print_system_error();
  cache_discard(cache);
  return false;
}

bool cache_write(verification_cache& cache, int64_t at, const void* data, size_t count) {
  if (cache.record.write(at, data, count)) return true;
  cache_discard(cache);
  return false;
}

bool cache_append(verification_cache& cache, const void* data, size_t count, int64_t& at) {
  // The open records are forgotten before the append, because the new bytes go where their next
  // entries would have gone.
  cache.par.forget();
  cache.search.forget();
  at = cache.record.end;
  return cache_write(cache, at, data, count);
}

bool cache_begin(verification_cache& cache, open_record& record, const uint8_t* fixed,
                 size_t bytes) {
  int64_t at = 0;
  if (!cache_append(cache, fixed, bytes, at)) return false;
  // The record's start offset and fixed size are kept so that its entries can be written after it.
  record.start = at;
  record.fixed = bytes;
  return true;
}

bool cache_read_entries(verification_cache& cache, int64_t at, int64_t count,
                        const std::function<bool(const record_entry&)>& valid,
                        std::vector<record_entry>& entries) {
  // Dividing the remaining room, instead of multiplying count by the entry size, keeps a huge
  // stored count from overflowing. A negative count is refused too.
  if (count < 0 || count > (cache.record.end - at) / int64_t(kEntryBytes)) {
    cache_discard(cache);
    return false;
  }
  std::vector<uint8_t> batch;
  for (int64_t done = 0; done < count; done += int64_t(kBatch)) {
    // Every batch holds kBatch entries except the last, which holds the rest.
    const size_t part = size_t(std::min<int64_t>(int64_t(kBatch), count - done));
    batch.resize(part * kEntryBytes);
    if (!cache_read(cache, at + done * int64_t(kEntryBytes), batch.data(), batch.size()))
      return false;
    for (size_t i = 0; i < part; ++i) {
      const uint8_t* e = batch.data() + i * kEntryBytes;
      // Entry layout: a 16-bit little-endian index at byte 0, a 64-bit little-endian position at
      // byte 2, and the kind at byte 10.
      const record_entry entry{get_le16(e), int64_t(get_le64(e + 2)), e[10]};
      if (!valid(entry)) {
        cache_discard(cache);
        return false;
      }
      entries.push_back(entry);
    }
  }
  return true;
}

int64_t cache_offset(verification_cache& cache, std::u16string_view section,
                     std::u16string_view key, size_t bytes) {
  const int64_t at = cache.profile.get_number(section, key);
  // Zero means no offset is stored; it is not treated as damage.
  if (at == 0) return 0;
  // An offset inside the header, or one with too little room, is damage. For example, with end
  // 1000 and bytes 64, offset 936 passes and 937 discards the cache.
  if (at < int64_t(kRecordHeaderBytes) || int64_t(bytes) > cache.record.end - at) {
    cache_discard(cache);
    return 0;
  }
  return at;
}

void cache_set_offset(verification_cache& cache, std::u16string_view section,
                      std::u16string_view key, int64_t offset) {
  if (!cache.profile.set(section, key, decimal(offset))) cache_discard(cache);
}

void cache_remove_key(verification_cache& cache, std::u16string_view section,
                      std::u16string_view key) {
  if (!cache.profile.remove(section, key)) cache_discard(cache);
}

bool cached_name(const verification_cache& cache, std::string_view utf8, std::u16string& name) {
  if (check_utf8(utf8) != 0 || utf8_to_wide(utf8, name) != 0) return false;
  // The record keeps names as the set's packets do; the platform's separator
  // comes back with the check.
  const int changed = sanitize_name(name, nullptr);
  // Of the changes sanitize_name reports, only separator changes are allowed; any other change
  // means the stored name was not a valid set name. The base directory plus the name must also
  // stay under kNameRoom.
  return (changed & ~kNameSeparators) == 0 && !name.empty() &&
         cache.base_dir.size() + name.size() < kNameRoom;
}

bool name_to_record(std::u16string_view name, std::string& utf8) {
  std::u16string slashed(name);
  for (char16_t& c : slashed)
    if (c == platform::kSeparator) c = u'/';
  // Names longer than 65535 UTF-8 bytes are refused.
  return to_utf8(slashed, utf8) == 0 && utf8.size() <= UINT16_MAX;
}
