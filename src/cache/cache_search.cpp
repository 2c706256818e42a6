// Results of slice searches: per searched file (and input file, unless the
// search was for any input file's slices) the slices found and where.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cache/cache_access.h"
#include "cache/verification_cache.h"
#include "checksum/burst.h"
#include "common/console.h"
#include "common/file_access.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "set/recovery_set.h"
#include "set/work_files.h"

namespace {

constexpr uint8_t kBurstRepaired = 1;  // the other kinds found the bytes as they are
// Found-slice entries keep the slice number in 16 bits.
constexpr size_t kLargestSliceCount = 65536;
// A tail may be found where its last bytes lie past the end of the file.
constexpr int64_t kPastEnd = 8;

std::u16string_view section_of(int flags) {
  if ((flags & kCacheAnySlices) != 0) return kSectionAdd;
  return (flags & kCacheSimpleSearch) != 0 ? kSectionSimple : kSectionDamage;
}

std::u16string key_of(int flags, int32_t file, const platform::FileIdentity& id) {
  return (flags & kCacheAnySlices) != 0 ? file_key(id) : numbered_key(file, id);
}

int32_t slices_of(const recovery_set& set, int32_t file) {
  const file_entry& entry = set.files[size_t(file)];
  return int32_t(slice_count(uint64_t(entry.size), set.parameters.slice_size));
}

// The input file that owns slice, or -1.
int32_t owner_of(const recovery_set& set, int32_t slice) {
  const int32_t file = set.slices[size_t(slice)].file;
  if (file < 0 || size_t(file) >= set.files.size()) return -1;
  const int32_t first = set.files[size_t(file)].first_slice;
  return slice >= first && slice - first < slices_of(set, file) ? file : -1;
}

// Repair: the found slices go into the work files of their input files.
class slice_writer {
 public:
  slice_writer(platform::File& searched, platform::File* work, recovery_set& set)
      : searched_(searched), given_(work), set_(set) {}

  // 0, or 1 after the message.
  int write(const record_entry& entry) {
    const int32_t number = int32_t(entry.index);
    const slice_entry& slice = set_.slices[entry.index];
    const int32_t file = owner_of(set_, number);
    platform::File* work = work_file(file);
    if (work == nullptr) return 1;
    const int64_t at = int64_t(number - set_.files[size_t(file)].first_slice) *
                       int64_t(set_.parameters.slice_size);
    if (entry.kind != kBurstRepaired) {
      if (file_copy_data(searched_, entry.position, *work, at, slice.length) == 0) return 0;
      print("file_copy_data, %d\n", number);
      return 1;
    }
    if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[set_.parameters.slice_size]);
    if (!buffer_) {
      print("malloc, %u\n", set_.parameters.slice_size);
      return 1;
    }
    size_t got = 0;
    if (!searched_.seek(entry.position) || !searched_.read(buffer_.get(), slice.length, got)) {
      print("file_read_slice, %d\n", number);
      return 1;
    }
    std::memset(buffer_.get() + got, 0, slice.length - got);
    size_t position = 0;
    uint8_t pattern[8];
    if (slice_burst_repair(buffer_.get(), slice.length, position, pattern, slice.checksum) < 0) {
      print("fail to correct slice, %d\n", number);
      return 1;
    }
    if (file_write_data(*work, at, buffer_.get(), slice.length) == 0) return 0;
    print("file_write_data, %d\n", number);
    return 1;
  }

 private:
  // The work file given, or the owner's, opened when first needed.
  platform::File* work_file(int32_t file) { return given_ != nullptr ? given_ : owners_.open(file); }

  platform::File& searched_;
  platform::File* given_;
  recovery_set& set_;
  work_files owners_{set_};
  std::unique_ptr<uint8_t[]> buffer_;
};

// Marks the stored slices found, as the search would have. Repair writes
// them into the work files. The number of entries, or -1 after an error.
int replay(const std::vector<record_entry>& entries, platform::File& searched, platform::File* work,
           int flags, recovery_set& set) {
  slice_writer writer(searched, work, set);
  for (const record_entry& entry : entries) {
    slice_entry& slice = set.slices[entry.index];
    if (!slice.state.available()) {
      if ((flags & kCacheRepair) != 0 && writer.write(entry) != 0) return -1;
      slice.state = {slice_how::found};
    }
    // The search sets the place of every slice it counts, also of one
    // already found elsewhere: the partial-slice rules read it.
    slice.found_at = entry.position;
  }
  return int(entries.size());
}

}  // namespace

int cache_search_lookup(verification_cache& cache, platform::File& searched, platform::File* work,
                        int32_t file, platform::FileIdentity& id, int flags, int& count,
                        recovery_set& set) {
  if (!cache.on) return 0;
  count = -1;
  // A record left open (its search ended without cache_search_finish) is given up.
  cache.search.forget();
  if (!platform::file_identity(searched, id)) {
    id = platform::FileIdentity{};
    return 0;
  }
  const bool any = (flags & kCacheAnySlices) != 0;
  if (!any && (file < 0 || size_t(file) >= set.files.size())) return 0;
  const int64_t at =
      cache_offset(cache, section_of(flags), key_of(flags, file, id), kSearchRecordBytes);
  uint8_t fixed[kSearchRecordBytes];
  if (at != 0 && cache_read(cache, at, fixed, sizeof fixed) && same_size_times(fixed, id)) {
    // A slice's place lies in the searched file, a tail's last bytes up to
    // kPastEnd beyond; a slice of another input file only in a search for any.
    const auto valid = [&](const record_entry& e) {
      if (e.index >= set.slices.size() || e.kind > 4 || e.kind == 2 || e.position < 0 ||
          e.position > id.size + kPastEnd - int64_t(set.slices[e.index].length))
        return false;
      const int32_t owner = owner_of(set, int32_t(e.index));
      return any ? owner >= 0 : owner == file;
    };
    std::vector<record_entry> entries;
    if (cache_read_entries(cache, at + int64_t(kSearchRecordBytes),
                           int32_t(get_le32(fixed + kSearchCountAt)), valid, entries)) {
      count = replay(entries, searched, work, flags, set);
      return 1;
    }
  }
  // A set with more slices than the entries can name is not searched from the cache.
  if (!cache.on || !settled(id) || set.slices.size() > kLargestSliceCount) return 0;
  put_size_times(fixed, id);
  put_le32(fixed + kSearchCountAt, uint32_t(-1));
  cache_begin(cache, cache.search, fixed, sizeof fixed);
  return 0;
}

void cache_search_add_slice(verification_cache& cache, int32_t slice, uint8_t kind,
                            int64_t position) {
  if (!cache.on || !cache.search.is_open()) return;
  if (!record_add(cache.record, cache.search, uint32_t(slice), position, kind))
    cache_discard(cache);
}

void cache_search_finish(verification_cache& cache, int32_t file, const platform::FileIdentity& id,
                         int flags, int count) {
  if (!cache.on || !cache.search.is_open()) return;
  bool ok = true;
  if (count < 0 || uint32_t(count) != cache.search.entries) {
    // Every slice counted went to the cache; a record that disagrees is not kept.
    ok = record_drop(cache.record, cache.search);
  } else if ((ok = record_flush(cache.record, cache.search))) {
    uint8_t word[4];
    put_le32(word, uint32_t(count));
    const int64_t start = cache.search.start;
    cache.search.forget();
    if (cache_write(cache, start + kSearchCountAt, word, sizeof word))
      cache_set_offset(cache, section_of(flags), key_of(flags, file, id), start);
  }
  if (!ok) cache_discard(cache);
}

void cache_search_restart(verification_cache& cache) {
  if (cache.on && cache.search.is_open() && !record_cut_entries(cache.record, cache.search))
    cache_discard(cache);
}
