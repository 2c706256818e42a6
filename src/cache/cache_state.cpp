// The states of input files found complete or appended, in state blocks of
// one record per input file, and the damaged state that a stored search of
// the unchanged file implies.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cache/cache_access.h"
#include "cache/verification_cache.h"
#include "format/bytes.h"

namespace {

constexpr uint8_t kFree = 0xFF;
// What a state record holds for the two states it keeps.
constexpr uint8_t kStoredComplete = 0;
constexpr uint8_t kStoredAppended = 16;

uint8_t stored_state(file_state state) {
  return state == file_state::appended ? kStoredAppended : kStoredComplete;
}

bool same_file(const uint8_t* record, const platform::FileIdentity& id) {
  const uint8_t* volume = record + kStateVolumeAt;
  return get_le32(volume) == id.volume_serial && get_le32(volume + 4) == id.index_low &&
         get_le32(volume + 8) == id.index_high;
}

void put_state(uint8_t* record, const platform::FileIdentity& id, file_state state) {
  put_size_times(record, id);
  uint8_t* volume = record + kStateVolumeAt;
  put_le32(volume, id.volume_serial);
  put_le32(volume + 4, id.index_low);
  put_le32(volume + 8, id.index_high);
  record[kStateAt] = stored_state(state);
}

int64_t block_bytes(const verification_cache& cache) {
  return int64_t(cache.file_count) * int64_t(kStateRecordBytes);
}

// No valid cache holds more blocks than its record file has room for; the
// bound keeps a hostile profile from making the walk endless.
int32_t most_blocks(const verification_cache& cache) {
  return int32_t(std::min<int64_t>(cache.record.end / std::max<int64_t>(block_bytes(cache), 1) + 1,
                                   INT32_MAX));
}

// Offset of state block k; 0 when there is none.
int64_t state_block(verification_cache& cache, int32_t k) {
  return cache_offset(cache, kSectionState, decimal(k), size_t(block_bytes(cache)));
}

// Walks the state blocks for file's record: the block whose record holds
// the file (same volume and file index), else the first free one; record
// receives it. 0 when no block can take it.
int64_t find_record(verification_cache& cache, int32_t file, const platform::FileIdentity& id,
                    uint8_t* record, bool& holds_file) {
  holds_file = false;
  const int32_t limit = most_blocks(cache);
  for (int32_t k = 0; k < limit && cache.on; ++k) {
    const int64_t block = state_block(cache, k);
    if (block == 0) break;
    const int64_t at = block + int64_t(file) * int64_t(kStateRecordBytes);
    if (!cache_read(cache, at, record, kStateRecordBytes)) break;
    holds_file = same_file(record, id);
    if (holds_file || record[kStateAt] == kFree) return block;
  }
  return 0;
}

// A new block, every record free, under the first free key number.
int64_t add_block(verification_cache& cache) {
  int32_t k = 0;
  for (const int32_t limit = most_blocks(cache); k < limit && state_block(cache, k) != 0;) ++k;
  if (!cache.on) return 0;
  const std::vector<uint8_t> free(size_t(block_bytes(cache)), kFree);
  int64_t at = 0;
  if (!cache_append(cache, free.data(), free.size(), at)) return 0;
  cache_set_offset(cache, kSectionState, decimal(k), at);
  return at;
}

// Writes the file's record into block (a new one when 0) and drops the
// stored searches of the file, which are out of date now.
void write_state(verification_cache& cache, int64_t block, int32_t file,
                 const platform::FileIdentity& id, file_state state) {
  if (block == 0) block = add_block(cache);
  if (!cache.on) return;
  uint8_t record[kStateRecordBytes];
  put_state(record, id, state);
  if (!cache_write(cache, block + int64_t(file) * int64_t(kStateRecordBytes), record,
                   sizeof record))
    return;
  const std::u16string key = numbered_key(file, id);
  cache_remove_key(cache, kSectionDamage, key);
  cache_remove_key(cache, kSectionSimple, key);
}

bool file_in_range(const verification_cache& cache, int32_t file) {
  return file >= 0 && file < cache.file_count;
}

}  // namespace

int cache_lookup_state(verification_cache& cache, int32_t file, file_state& state,
                       platform::FileIdentity& id, platform::File& input) {
  if (!platform::file_identity(input, id)) return -1;
  cache.state_file = -1;
  if (!cache.on || !file_in_range(cache, file)) return 0;
  uint8_t record[kStateRecordBytes];
  bool holds_file = false;
  const int64_t block = find_record(cache, file, id, record, holds_file);
  if (!cache.on) return 0;
  if (block != 0) {
    cache.state_file = file;
    cache.state_block = block;
  }
  if (holds_file) {
    const uint8_t stored = record[kStateAt];
    if (!same_size_times(record, id) || (stored != kStoredComplete && stored != kStoredAppended))
      return 0;
    state = stored == kStoredAppended ? file_state::appended : file_state::complete;
    return 1;
  }
  const std::u16string key = numbered_key(file, id);
  int64_t search = cache_offset(cache, kSectionDamage, key, kSearchRecordBytes);
  if (search == 0 && cache.on)
    search = cache_offset(cache, kSectionSimple, key, kSearchRecordBytes);
  uint8_t fixed[kSearchRecordBytes];
  if (search == 0 || !cache_read(cache, search, fixed, sizeof fixed) ||
      !same_size_times(fixed, id) || int32_t(get_le32(fixed + kSearchCountAt)) < 0)
    return 0;
  state = file_state::damaged;
  return 1;
}

void cache_store_state(verification_cache& cache, int32_t file, file_state state,
                       const platform::FileIdentity& id) {
  const bool remembered = cache.state_file == file;
  cache.state_file = -1;
  const bool kept = state == file_state::complete || state == file_state::appended;
  if (!cache.on || !kept || !file_in_range(cache, file) || !settled(id))
    return;
  const int64_t block = remembered ? cache.state_block : 0;
  uint8_t record[kStateRecordBytes];
  uint8_t wanted[kStateRecordBytes];
  put_state(wanted, id, state);
  if (block != 0 &&
      cache_read(cache, block + int64_t(file) * int64_t(kStateRecordBytes), record,
                 sizeof record) &&
      std::memcmp(record, wanted, sizeof record) == 0)
    return;
  write_state(cache, block, file, id, state);
}

void cache_mark_repaired(verification_cache& cache, int32_t file, std::u16string_view path) {
  platform::FileIdentity id;
  if (!cache.on || !file_in_range(cache, file) || !platform::path_identity(path, id) ||
      !settled(id))
    return;
  uint8_t record[kStateRecordBytes];
  uint8_t wanted[kStateRecordBytes];
  put_state(wanted, id, file_state::complete);
  bool holds_file = false;
  const int64_t block = find_record(cache, file, id, record, holds_file);
  if (!cache.on || (holds_file && std::memcmp(record, wanted, sizeof record) == 0)) return;
  write_state(cache, block, file, id, file_state::complete);
}
