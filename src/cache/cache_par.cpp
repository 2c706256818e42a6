// Results of the recovery-file check: per PAR file its counts and the
// recovery blocks found in it.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cache/cache_access.h"
#include "cache/verification_cache.h"
#include "checksum/burst.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "set/recovery_set.h"
#include "set/recovery_sink.h"

namespace {

// A recovery block packet before its data: checksum, set ID, type, index.
constexpr size_t kBeforeData = 23;

// Repairs the packet of a block again from the PAR file and hands its data
// to repair's sink, which names the copy in block; block is left empty when
// that fails.
void copy_repaired_block(const record_entry& entry, platform::File& par, recovery_sink& sink,
                         const recovery_set& set, uint64_t data_size, recovery_entry& block) {
  block = {};
  const size_t bytes = size_t(data_size) + kBeforeData;
  std::unique_ptr<uint8_t[]> packet(new (std::nothrow) uint8_t[bytes]);
  size_t got = 0;
  if (!packet || !par.seek(entry.position - int64_t(kBeforeData)) ||
      !par.read(packet.get(), bytes, got) || got != bytes)
    return;
  uint8_t* covered = packet.get() + 16;
  size_t position = 0;
  uint8_t pattern[8];
  if (packet_burst_repair(covered, bytes - 16, position, pattern,
                          get_packet_checksum(packet.get())) < 0)
    return;
  // The cache named this block: the packet found must be it.
  if (get_le32(covered) != set.parameters.set_id || covered[4] != packet_recovery_block ||
      get_le16(covered + 5) != entry.index)
    return;
  sink.append_block(covered + 7, size_t(data_size), block);
}

}  // namespace

int cache_par_lookup(verification_cache& cache, platform::File& par, platform::FileIdentity& id) {
  if (!platform::file_identity(par, id)) return -1;
  // A record left open (its check ended without cache_par_finish) is given up.
  cache.par.forget();
  cache.par_found = 0;
  if (!cache.on) return 0;
  const int64_t at = cache_offset(cache, kSectionPar, file_key(id), kParRecordBytes);
  uint8_t fixed[kParRecordBytes];
  if (at != 0 && cache_read(cache, at, fixed, sizeof fixed) && same_size_times(fixed, id)) {
    cache.par_found = at;
    return 1;
  }
  // A file written this second may change again within it unnoticed.
  if (!cache.on || !settled(id)) return 0;
  put_size_times(fixed, id);
  std::memset(fixed + kParCountsAt, 0xFF, kParRecordBytes - kParCountsAt);
  cache_begin(cache, cache.par, fixed, sizeof fixed);
  return 0;
}

void cache_par_add_block(verification_cache& cache, int32_t index, uint8_t kind, int64_t position) {
  if (!cache.on || !cache.par.is_open()) return;
  if (!record_add(cache.record, cache.par, uint32_t(index), position, kind)) cache_discard(cache);
}

void cache_par_finish(verification_cache& cache, int32_t packets, int32_t blocks, int32_t partial,
                      uint8_t flags, const platform::FileIdentity& id) {
  if (!cache.on || !cache.par.is_open()) return;
  // Every block counted went to the cache; a record that disagrees is not kept.
  if (packets < 0 || blocks < 0 || uint32_t(blocks) != cache.par.entries) {
    if (!record_drop(cache.record, cache.par)) cache_discard(cache);
    return;
  }
  if (!record_flush(cache.record, cache.par)) {
    cache_discard(cache);
    return;
  }
  uint8_t counts[kParRecordBytes - kParCountsAt];
  put_le32(counts, uint32_t(packets));
  put_le32(counts + 4, uint32_t(blocks));
  put_le32(counts + 8, uint32_t(partial));
  counts[12] = flags;
  const int64_t start = cache.par.start;
  cache.par.forget();
  if (cache_write(cache, start + kParCountsAt, counts, sizeof counts))
    cache_set_offset(cache, kSectionPar, file_key(id), start);
}

int cache_par_load(verification_cache& cache, int32_t par_number, cached_par_counts& counts,
                   platform::File& par, recovery_sink* sink, recovery_set& set) {
  const int64_t at = cache.par_found;
  cache.par_found = 0;
  uint8_t fixed[kParRecordBytes];
  if (!cache.on || at == 0 || !cache_read(cache, at, fixed, sizeof fixed)) return -1;
  const int64_t file_size = int64_t(get_le64(fixed));
  const uint8_t* stored = fixed + kParCountsAt;
  const int32_t packets = int32_t(get_le32(stored));
  const uint32_t count = get_le32(stored + 4);
  const int32_t partial = int32_t(get_le32(stored + 8));
  // A set without a replace range (slices of 0 bytes) has no block size and no blocks.
  const uint32_t range = uint32_t(set.parameters.replace_range);
  const uint64_t data_size =
      range == 0 ? 0 : recovery_block_body_size(set.parameters.slice_size, range) - 2;
  if (packets < 0 || partial < 0 || uint32_t(partial) > count) {
    cache_discard(cache);
    return -1;
  }
  const auto valid = [&](const record_entry& e) {
    const bool kind_ok =
        e.kind == kCachedBlockIntact || e.kind == kCachedBlockRepaired ||
        is_recovery_damage(e.kind);
    return range != 0 && e.index < set.recovery.size() && kind_ok &&
           e.position >= int64_t(kBeforeData) && e.position <= file_size &&
           int64_t(data_size) <= file_size - e.position;
  };
  std::vector<record_entry> entries;
  if (!cache_read_entries(cache, at + int64_t(kParRecordBytes), count, valid, entries)) return -1;
  counts = {packets, int32_t(count), partial, stored[12]};
  int taken = 0;
  for (const record_entry& entry : entries) {
    recovery_entry& block = set.recovery[entry.index];
    // The check's own rules: an intact block fills a place without one, a
    // damaged one only an empty place.
    const bool damaged = is_recovery_damage(entry.kind);
    if (damaged ? block.state.held() : block.state.intact()) continue;
    block = {entry.position, par_number,
             damaged ? recovery_state{recovery_how::missing, entry.kind}
                     : recovery_state{recovery_how::intact}};
    // The bytes in the PAR file are damaged: repair reads a repaired copy.
    if (entry.kind == kCachedBlockRepaired && sink != nullptr)
      copy_repaired_block(entry, par, *sink, set, data_size, block);
    taken += block.state.held();
  }
  return taken;
}
