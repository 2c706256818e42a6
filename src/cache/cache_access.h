// What the cache's operations share: the profile's sections and keys, and
// reads and writes of the record file that turn the cache off when they fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/verification_cache.h"

inline constexpr std::u16string_view kSectionSet = u"Set";
inline constexpr std::u16string_view kSectionPar = u"PAR";
inline constexpr std::u16string_view kSectionState = u"State";
inline constexpr std::u16string_view kSectionDamage = u"Damage";
inline constexpr std::u16string_view kSectionSimple = u"Simple";
inline constexpr std::u16string_view kSectionAdd = u"Add";
inline constexpr std::u16string_view kSectionMisnomer = u"Misnomer";

// "%X%08X%08X" of the file index high and low words and the volume serial.
std::u16string file_key(const platform::FileIdentity& id);
// "%d_" of number, then file_key.
std::u16string numbered_key(int32_t number, const platform::FileIdentity& id);
std::u16string decimal(int64_t number);

// Whether a file's last-write time lies in an earlier second than now. The
// cache keeps times in whole seconds: a result stored for a file written in
// the current second could miss a change later in that same second.
bool settled(const platform::FileIdentity& id);

// Reads count bytes at `at`; false when they are not all there (the cache
// is broken) or the read fails (the system's message is printed): the
// cache is then discarded.
bool cache_read(verification_cache& cache, int64_t at, void* buffer, size_t count);
// Writes; a failure discards the cache.
bool cache_write(verification_cache& cache, int64_t at, const void* data, size_t count);
// Appends a new record. A record still being written is given up (its
// bytes stay, unused), since its entries can no longer follow it.
bool cache_append(verification_cache& cache, const void* data, size_t count, int64_t& at);
// Appends the fixed part of a record whose entries will follow (the PAR or
// the search record).
bool cache_begin(verification_cache& cache, open_record& record, const uint8_t* fixed,
                 size_t bytes);

// An entry of a PAR or search record: recovery block or slice number,
// position in the file, kind.
struct record_entry {
  uint32_t index;
  int64_t position;
  uint8_t kind;
};
// Reads the count entries from `at` on, in batches. A count the file has no
// room for, a failed read, or an entry that `valid` refuses gives up the
// record as a whole, before any entry is used: false, the cache discarded.
bool cache_read_entries(verification_cache& cache, int64_t at, int64_t count,
                        const std::function<bool(const record_entry&)>& valid,
                        std::vector<record_entry>& entries);

// The record offset stored under section and key: 0 when there is none;
// a stored offset that leaves no room for `bytes` in the record file
// discards the cache and gives 0.
int64_t cache_offset(verification_cache& cache, std::u16string_view section,
                     std::u16string_view key, size_t bytes);
void cache_set_offset(verification_cache& cache, std::u16string_view section,
                      std::u16string_view key, int64_t offset);
void cache_remove_key(verification_cache& cache, std::u16string_view section,
                      std::u16string_view key);

// A name from the record file made a name of the set: UTF-8 with '/' as
// separator, valid by the rules for names from packets (relative, inside
// the base directory) and short enough to be used below it. false when not.
bool cached_name(const verification_cache& cache, std::string_view utf8, std::u16string& name);
// A name of the set as the record file keeps it; false when it cannot be.
bool name_to_record(std::u16string_view name, std::string& utf8);
