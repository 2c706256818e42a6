// The verification cache: results of earlier verify and repair runs kept per
// recovery set, so that a later run (option /vs) skips what has not changed.
// For each set a record file "3_<set ID>.bin" holds the records and a
// profile file of the same name ending in ".ini" their offsets, both in the
// cache folder (option /vd). Every record is tied to the identity of the file
// it describes (volume, file index, size, creation, last-write and change
// times), so a changed, replaced or moved file is examined again, also when
// its last-write time was put back. Two CRC-32 values in
// the record file's header, brought up to date at cache_close, and the set's
// parameters make the next run start afresh from anything broken or foreign.
//
// The command owns one verification_cache and hangs it on the set it reads;
// while the cache is off (no /vs, or after any failure) every operation does
// nothing.
// The cache never makes a run fail: a failure to read or write it turns it
// off (cache_discard deletes both files) and the run goes on without it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cache/record_file.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "set/set_states.h"

struct recovery_set;
struct recovery_sink;

struct verification_cache {
  bool on = false;
  std::u16string base_dir;  // the run's, which the stored names are relative to
  record_file record;
  platform::ProfileFile profile;
  std::u16string record_path;
  std::u16string profile_path;
  // The set's parameters, as the record file's header holds them.
  uint32_t slice_size = 0;
  int32_t file_count = 0;
  int32_t recovery_count = 0;
  // The PAR record cache_par_lookup found, for cache_par_load.
  int64_t par_found = 0;
  open_record par;     // the PAR record being written
  open_record search;  // the search record being written
  // The state block that cache_lookup_state left for state_file: its record
  // there is free or holds that file.
  int32_t state_file = -1;
  int64_t state_block = 0;
};

// ---- the cache of a run --------------------------------------------------------

// The cache of the run that reads the set; one that stays off when the set
// has none (the other commands, and tests of the checks).
verification_cache& cache_of(const recovery_set& set);

// Opens the cache of the set (its set ID and parameters read, its PAR file
// list found) for this run: deletes the expired files of every set in the
// cache folder and, with /vs 9 to 15, this set's stored result. 1 when a
// valid recent result exists; 0 when the cache starts empty or is off.
int cache_open(verification_cache& cache, const recovery_set& set);
// Brings both CRC-32 values up to date and closes the record file.
void cache_close(verification_cache& cache);
// Deletes both files and turns the cache off for the rest of the run.
void cache_discard(verification_cache& cache);

// Closes the command's cache on every way out of its scope.
class cache_closer {
 public:
  explicit cache_closer(verification_cache& cache) : cache_(cache) {}
  ~cache_closer() { cache_close(cache_); }
  cache_closer(const cache_closer&) = delete;
  cache_closer& operator=(const cache_closer&) = delete;

 private:
  verification_cache& cache_;
};

// ---- the set's description -----------------------------------------------------

// After cache_open gave 1: fills the file table (allocated, as file_entry's
// defaults leave it) and the name table from the cache, comment with the
// set's comment, and prints the creator and comment lines. 0; 1 when the
// cache cannot supply them (it is then discarded and the tables untouched).
int cache_load_set(verification_cache& cache, recovery_set& set, std::u16string& comment);
// The creator and comment texts as read from the set's packets.
void cache_store_set_text(verification_cache& cache, std::string_view creator,
                          std::u16string_view comment);
// The file table and the names, once the set's packets were read.
void cache_store_files(verification_cache& cache, const recovery_set& set);
// The slice checksums of every input file, once all were read.
void cache_store_checksums(verification_cache& cache, const recovery_set& set);
// The checksums of the files whose slice checksum packets were not seen;
// those files get them as read intact. 0, or -1 when the cache cannot
// supply them.
int cache_load_checksums(verification_cache& cache, recovery_set& set);

// ---- PAR files -----------------------------------------------------------------

// Kinds of a stored recovery block besides the damage classes of a block
// whose checksum fails (kRecoveryDamaged...), which are stored as they are.
inline constexpr uint8_t kCachedBlockIntact = 1;
inline constexpr uint8_t kCachedBlockRepaired = 3;  // intact only after a burst repair

// Reads the open PAR file's identity into id. 1 when a stored result of the
// unchanged file exists (cache_par_load replays it); 0 when not (a new record
// was started for the blocks found by the check); -1 when the identity
// cannot be read.
int cache_par_lookup(verification_cache& cache, platform::File& par, platform::FileIdentity& id);
void cache_par_add_block(verification_cache& cache, int32_t index, uint8_t kind, int64_t position);
// The counts of the finished check; packets -1 drops the record (cancel).
void cache_par_finish(verification_cache& cache, int32_t packets, int32_t blocks, int32_t partial,
                      uint8_t flags, const platform::FileIdentity& id);

struct cached_par_counts {
  int32_t packets = 0;
  int32_t blocks = 0;
  int32_t partial = 0;
  uint8_t flags = 0;
};
// Replays the stored result of PAR file number par_number: its counts, and
// its recovery blocks into the recovery block table as the check would have
// taken them. In repair (sink given) a block whose packet needed a burst
// repair is repaired again and its data handed to the sink. The number of
// blocks taken; -1 when the result cannot be read (the cache is discarded
// and nothing was taken).
int cache_par_load(verification_cache& cache, int32_t par_number, cached_par_counts& counts,
                   platform::File& par, recovery_sink* sink, recovery_set& set);

// ---- input files ---------------------------------------------------------------

// Reads the open input file's identity into id. 1 when a stored result of
// the unchanged file applies (state complete, appended or damaged); 0 when
// none does; -1 when the identity cannot be read.
int cache_lookup_state(verification_cache& cache, int32_t file, file_state& state,
                       platform::FileIdentity& id, platform::File& input);
// A file found complete or appended; other states are not kept.
void cache_store_state(verification_cache& cache, int32_t file, file_state state,
                       const platform::FileIdentity& id);
// The rebuilt or restored file at path is complete.
void cache_mark_repaired(verification_cache& cache, int32_t file, std::u16string_view path);

// 1 when a complete copy of the file found before is still where it was:
// name receives its name relative to the base directory. 0 otherwise.
int cache_lookup_misnomer(verification_cache& cache, int32_t file, int64_t expected_size,
                          std::u16string& name);
// A complete copy of the file was found at name (relative to the base
// directory); found is that file, open.
void cache_store_misnomer(verification_cache& cache, int32_t file, std::u16string_view name,
                          platform::File& found);

// ---- slice searches ------------------------------------------------------------

// Flags of the search operations.
inline constexpr int kCacheSimpleSearch = 0x01;  // the simple search (else the fast one)
inline constexpr int kCacheAnySlices = 0x02;     // an extra or external file, for any input file
inline constexpr int kCacheRepair = 0x10;        // found slices also go into work files

// Before searching the open file for slices (of input file `file`, or of
// any with kCacheAnySlices): reads its identity into id; when a stored
// search of the unchanged file exists, replays it: its slices become found
// at their positions (in repair they are written into the work files: work,
// or the owner's work file opened for it) and count receives their number,
// or -1 after an error message. 1 replayed; 0 not stored (a new record was
// started for the slices the search will find).
int cache_search_lookup(verification_cache& cache, platform::File& searched, platform::File* work,
                        int32_t file, platform::FileIdentity& id, int flags, int& count,
                        recovery_set& set);
void cache_search_add_slice(verification_cache& cache, int32_t slice, uint8_t kind,
                            int64_t position);
// The end of the search: count >= 0 keeps the record (count must be the
// number of slices added); a negative count drops it.
void cache_search_finish(verification_cache& cache, int32_t file, const platform::FileIdentity& id,
                         int flags, int count);
// The fast search gave up and the simple one follows: the slices added so
// far are cut off, the record stays for the slices of the simple search.
void cache_search_restart(verification_cache& cache);
