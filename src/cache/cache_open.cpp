// Opening, closing and discarding the cache of a run: expiry of old files,
// the lock that keeps a second run out, and the checks that a stored result
// is whole, current and of this set.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cache/cache_access.h"
#include "cache/verification_cache.h"
#include "common/file_access.h"
#include "common/run_context.h"
#include "format/bytes.h"
#include "set/recovery_set.h"

namespace {

// Lifetime of the cache files in seconds by /vs & 7; 0 leaves the cache off.
constexpr uint32_t kLifetimes[8] = {0, 43200, 86400, 259200, 604800, 2592000, 31536000, 0xFFFFFFFF};
// /vs 9 to 15: this set's stored result is thrown away first.
constexpr int32_t kRestart = 8;
constexpr size_t kNameChars = 14;  // "3_%08X.bin"

std::u16string record_name(uint32_t set_id) {
  char text[16];
  std::snprintf(text, sizeof text, "3_%08X.bin", set_id);
  return std::u16string(text, text + kNameChars);
}

// The profile file that goes with a record file.
std::u16string profile_name(std::u16string_view record) {
  std::u16string name(record);
  name.replace(name.size() - 3, 3, u"ini");
  return name;
}

// Last written longer ago than the lifetime, or after now (the clock went
// back, or the file was planted): not to be trusted.
bool expired(uint64_t last_write, uint32_t now, uint32_t lifetime) {
  const uint32_t written = platform::unix_time32(last_write);
  return uint32_t(now - written) > lifetime || written > now;
}

// Deletes the expired files of other sets; whether this set's record file
// (own) is there, recent, and not to be thrown away.
bool sweep(const std::u16string& dir, const std::u16string& own, uint32_t lifetime, bool restart) {
  const uint32_t now = platform::unix_time32(platform::system_time());
  std::vector<platform::DirEntry> entries;
  platform::list_directory(dir, u"3_*.bin", entries);
  bool recent = false;
  for (const platform::DirEntry& entry : entries) {
    platform::FileInfo info;
    if (entry.is_directory || entry.name.size() != kNameChars ||
        !platform::entry_info(dir + entry.name, info))
      continue;
    const bool old = expired(info.last_write, now, lifetime);
    if (entry.name == own) {
      recent = !old && !restart;
    } else if (old && platform::delete_unlocked_file(dir + entry.name)) {
      // Another run holding the files keeps them (its lock refuses the delete).
      platform::delete_file(dir + profile_name(entry.name));
    }
  }
  return recent;
}

// Opens the record file and takes its lock; the file must still be the one
// at the path (another run may have deleted it in between).
bool open_locked(platform::File& file, const std::u16string& path) {
  platform::FileIdentity held;
  platform::FileIdentity named;
  if (file.open(path, platform::OpenMode::open_private) && file.try_lock() &&
      platform::file_identity(file, held) && platform::path_identity(path, named) &&
      held.volume_serial == named.volume_serial && held.index_high == named.index_high &&
      held.index_low == named.index_low)
    return true;
  file.close();
  return false;
}

// CRC-32 of the file from offset `from` to its end; false when it cannot be
// opened (error recorded).
bool file_crc(platform::File& file, int64_t from, uint32_t& crc) {
  if (!file.seek(from)) return false;
  crc = file_crc32_rest(file);
  return true;
}

// Some PAR file of the set is unchanged since its result was stored. A set
// made again over changed files can keep its set ID and parameters; its PAR
// files are then all new, and the stored description (MD5s, checksums) must
// not be taken for it.
bool has_unchanged_par_file(verification_cache& cache, const recovery_set& set) {
  const NameList& paths = set.par.paths;
  for (int at = 0; at < paths.length; at = next_name(paths, at)) {
    platform::File par;
    platform::FileIdentity id;
    if (!par.open(name_at(paths, at), platform::OpenMode::read) ||
        !platform::file_identity(par, id))
      continue;
    const int64_t record = cache.profile.get_number(kSectionPar, file_key(id));
    uint8_t fixed[kSizeTimesBytes];
    if (record >= int64_t(kRecordHeaderBytes) &&
        cache.record.read(record, fixed, sizeof fixed) == record_read::ok &&
        same_size_times(fixed, id))
      return true;
  }
  return false;
}

enum class validity { valid, invalid, off };

validity check_stored(verification_cache& cache, const recovery_set& set) {
  uint8_t header[kRecordHeaderBytes];
  uint32_t record_crc = 0;
  if (cache.record.read(0, header, sizeof header) != record_read::ok ||
      get_le16(header) != kRecordFormat ||
      !file_crc(cache.record.file, kProfileCrcAt, record_crc) ||
      record_crc != get_le32(header + kRecordCrcAt))
    return validity::invalid;
  platform::File profile;
  if (!profile.open(cache.profile_path, platform::OpenMode::read)) {
    // A profile that is gone is rebuilt; one that is there but locked away
    // leaves the cache to the next run.
    if (platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found)
      return validity::invalid;
    return validity::off;
  }
  uint32_t profile_crc = 0;
  const set_parameters& p = set.parameters;
  if (!file_crc(profile, 0, profile_crc) || profile_crc != get_le32(header + kProfileCrcAt) ||
      get_le32(header + 10) != p.slice_size || get_le32(header + 14) != uint32_t(p.file_count) ||
      get_le32(header + 18) != uint32_t(p.recovery_count) ||
      !cache.profile.open(cache.profile_path))
    return validity::invalid;
  return has_unchanged_par_file(cache, set) ? validity::valid : validity::invalid;
}

// Empties both files and writes a new header.
void start_afresh(verification_cache& cache) {
  const bool gone = platform::delete_file(cache.profile_path) ||
                    platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found;
  if (!gone || !cache.profile.open(cache.profile_path) || !cache.record.cut(0)) {
    cache_discard(cache);
    return;
  }
  uint8_t header[kRecordHeaderBytes] = {};
  put_le16(header, kRecordFormat);
  put_le32(header + 10, cache.slice_size);
  put_le32(header + 14, uint32_t(cache.file_count));
  put_le32(header + 18, uint32_t(cache.recovery_count));
  cache_write(cache, 0, header, sizeof header);
}

}  // namespace

verification_cache& cache_of(const recovery_set& set) {
  // Never opened, so every operation on it does nothing.
  static verification_cache off;
  return set.cache != nullptr ? *set.cache : off;
}

int cache_open(verification_cache& cache, const recovery_set& set) {
  const run_context& run = *set.run;
  const int32_t skip = run.cache_skip;
  const uint32_t lifetime = kLifetimes[skip & 7];
  if (skip <= 0 || lifetime == 0) return 0;
  const std::u16string& dir = run.cache_dir;
  const std::u16string own = record_name(set.parameters.set_id);
  const bool recent = sweep(dir, own, lifetime, (skip & kRestart) != 0);

  cache.record_path = dir + own;
  cache.profile_path = dir + profile_name(own);
  if (!open_locked(cache.record.file, cache.record_path)) return 0;
  int64_t size = 0;
  if (!cache.record.file.size(size)) {
    cache.record.file.close();
    return 0;
  }
  cache.record.end = size;
  cache.on = true;
  cache.base_dir = run.base_dir;
  cache.slice_size = set.parameters.slice_size;
  cache.file_count = set.parameters.file_count;
  cache.recovery_count = set.parameters.recovery_count;
  if (recent) {
    switch (check_stored(cache, set)) {
      case validity::valid:
        return 1;
      case validity::off:
        cache.record.file.close();
        cache.on = false;
        return 0;
      case validity::invalid:
        break;
    }
  }
  start_afresh(cache);
  return 0;
}

void cache_close(verification_cache& cache) {
  if (!cache.on) return;
  uint8_t stored[8];
  platform::File profile;
  uint32_t crc = 0;
  if (!cache.profile.save() ||
      cache.record.read(kRecordCrcAt, stored, sizeof stored) != record_read::ok ||
      !profile.open(cache.profile_path, platform::OpenMode::read) || !file_crc(profile, 0, crc)) {
    cache_discard(cache);
    return;
  }
  profile.close();
  uint8_t word[4];
  put_le32(word, crc);
  if (crc != get_le32(stored + 4) && !cache_write(cache, kProfileCrcAt, word, sizeof word)) return;
  // Everything else reaches the disk before the CRC that vouches for it.
  if (!cache.record.file.flush() || !file_crc(cache.record.file, kProfileCrcAt, crc)) {
    cache_discard(cache);
    return;
  }
  put_le32(word, crc);
  if (crc != get_le32(stored) && !cache_write(cache, kRecordCrcAt, word, sizeof word)) return;
  cache.record.file.close();
  cache.on = false;
}

void cache_discard(verification_cache& cache) {
  const bool had = cache.record.file.is_open();
  cache.record.file.close();
  cache.on = false;
  cache.par.forget();
  cache.search.forget();
  cache.par_found = 0;
  cache.state_file = -1;
  if (!had) return;
  platform::delete_unlocked_file(cache.record_path);
  cache.profile.remove_file();
}
