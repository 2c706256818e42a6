// Where a complete copy of a missing or damaged input file was found: a
// name inside the base directory, tied to the copy's identity and to the
// base directory's.
#include <cstring>

#include "cache/cache_access.h"
#include "cache/verification_cache.h"
#include "format/bytes.h"

int cache_lookup_misnomer(verification_cache& cache, int32_t file, int64_t expected_size,
                          std::u16string& name) {
  platform::FileIdentity base;
  if (!cache.on || expected_size <= 0 || !platform::path_identity(cache.base_dir, base)) return 0;
  const std::u16string key = numbered_key(file, base);
  const int64_t at = cache_offset(cache, kSectionMisnomer, key, kMisnomerRecordBytes);
  uint8_t record[kMisnomerRecordBytes];
  if (at == 0 || !cache_read(cache, at, record, sizeof record)) return 0;
  std::string utf8(get_le16(record + 28), '\0');
  if (!cache_read(cache, at + int64_t(kMisnomerRecordBytes), utf8.data(), utf8.size())) return 0;
  std::u16string found;
  platform::FileIdentity copy;
  // Only the file that was found, unchanged, counts: the same name, file
  // index, size and times, below the same base directory.
  if (get_le32(record) == platform::unix_time32(base.creation_time) &&
      cached_name(cache, utf8, found) && platform::path_identity(cache.base_dir + found, copy) &&
      copy.size == expected_size &&
      get_le32(record + 4) == platform::unix_time32(copy.creation_time) &&
      get_le32(record + 8) == platform::unix_time32(copy.last_write_time) &&
      get_le64(record + 12) == copy.change_time && get_le32(record + 20) == copy.index_low &&
      get_le32(record + 24) == copy.index_high) {
    name = std::move(found);
    return 1;
  }
  cache_remove_key(cache, kSectionMisnomer, key);
  return 0;
}

void cache_store_misnomer(verification_cache& cache, int32_t file, std::u16string_view name,
                          platform::File& found) {
  platform::FileIdentity base;
  platform::FileIdentity copy;
  std::string utf8;
  if (!cache.on || !platform::path_identity(cache.base_dir, base) ||
      !platform::file_identity(found, copy) || !settled(copy) || !name_to_record(name, utf8))
    return;
  std::string record(kMisnomerRecordBytes, '\0');
  uint8_t* fixed = reinterpret_cast<uint8_t*>(record.data());
  put_le32(fixed, platform::unix_time32(base.creation_time));
  put_le32(fixed + 4, platform::unix_time32(copy.creation_time));
  put_le32(fixed + 8, platform::unix_time32(copy.last_write_time));
  put_le64(fixed + 12, copy.change_time);
  put_le32(fixed + 20, copy.index_low);
  put_le32(fixed + 24, copy.index_high);
  put_le16(fixed + 28, uint16_t(utf8.size()));
  record += utf8;
  int64_t at = 0;
  if (cache_append(cache, record.data(), record.size(), at))
    cache_set_offset(cache, kSectionMisnomer, numbered_key(file, base), at);
}
