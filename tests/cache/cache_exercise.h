// A small recovery set on disk and the runs of the verification cache over
// it: the fixture of the cache tests, and the body of the cache's fuzz
// target (tests/fuzz/cache_fuzz.cpp), which damages a stored cache in ways
// the input describes and runs every lookup over it.
//
// The workspace: a base folder with input files a.txt (200 bytes: slices
// 0-3), sub/b.bin (recorded 64 bytes, 70 on disk: appended; slice 4), an
// empty entry, d.dat (130 bytes, damaged on disk: slices 5-7), a copy of
// b.bin under moved/, a file extra.bin holding slices of a.txt, and two
// PAR files, the second with two recovery block packets (block 1 with a
// burst of damage). The cache folder is a sibling of the base folder.
//
// Header-only: the fuzz targets are built from one source file each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cache/verification_cache.h"
#include "checksum/crc.h"
#include "common/console.h"
#include "common/file_access.h"
#include "common/keys.h"
#include "common/name_list.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "format/replace_range.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/scratch_sink.h"
#include "set/slice_tables.h"

namespace cache_exercise {

inline constexpr uint32_t kSetId = 0x1234ABCD;
inline constexpr uint32_t kSliceSize = 64;
inline constexpr int32_t kRecoveryCount = 2;
inline constexpr uint64_t kSecond = 10000000;

struct input {
  const char16_t* name;
  int64_t recorded;   // size in the set
  std::string bytes;  // content as recorded
};

inline std::string pattern(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

inline std::u16string join(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  for (const char16_t c : name) path += c == u'/' ? platform::kSeparator : c;
  return path;
}

inline std::string utf8_path(std::u16string_view path) {
  std::string out;
  platform::utf16_to_utf8(path, out);
  return out;
}

// A file's state as the expectations write it: 0 complete, 16 appended,
// 2 damaged.
inline int state_code(file_state state) {
  return state == file_state::appended ? 16 : state == file_state::damaged ? 2 : 0;
}

// What one run learned through the cache, for comparing runs.
struct run_result {
  std::vector<int> par_lookups;  // per PAR file
  std::vector<cached_par_counts> par_counts;
  std::vector<int> states;    // per input file: lookup result * 100 + state_code
  std::vector<int> searches;  // lookup result * 1000 + count
  int checksums = 0;          // cache_load_checksums
  int misnomer = 0;
  std::u16string misnomer_name;
  std::vector<slice_state> slice_states;
  std::vector<int64_t> slice_places;
  std::vector<recovery_entry> blocks;
};

class Workspace {
 public:
  Workspace() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("trelka-cache-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(root_ / "data" / "sub");
    std::filesystem::create_directories(root_ / "data" / "moved");
    std::filesystem::create_directories(root_ / "cache");
    base_ = (root_ / "data").u16string() + platform::kSeparator;
    cache_dir_ = (root_ / "cache").u16string() + platform::kSeparator;
    crc_tables_init();
    set_console_sink([](std::string_view) {});
    inputs_ = {{u"a.txt", 200, pattern(200, 1)},
               {u"sub/b.bin", 64, pattern(64, 2)},
               {u"empty", 0, ""},
               {u"d.dat", 130, pattern(130, 3)}};
    write(u"a.txt", inputs_[0].bytes);
    write(u"sub/b.bin", inputs_[1].bytes + "append");
    write(u"empty", "");
    std::string damaged = inputs_[3].bytes;
    damaged[70] ^= 0x40;
    write(u"d.dat", damaged);
    write(u"moved/b.bin", inputs_[1].bytes);
    // Slices 1 and 2 of a.txt, 5 bytes in, the second with a burst of damage.
    std::string extra = "12345" + inputs_[0].bytes.substr(64, 128);
    extra[69 + 10] ^= 0x21;
    write(u"extra.bin", extra);
    write_par_files();
    settle_files();
    use_cache_skip(7);
  }
  ~Workspace() {
    set_console_sink(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::u16string& base() const { return base_; }
  const std::u16string& cache_dir() const { return cache_dir_; }
  std::u16string path(std::u16string_view name) const { return join(base_, name); }
  std::u16string record_path() const { return cache_dir_ + u"3_1234ABCD.bin"; }
  std::u16string profile_path() const { return cache_dir_ + u"3_1234ABCD.ini"; }
  const std::vector<input>& inputs() const { return inputs_; }
  uint64_t block_data_size() const {
    return recovery_block_body_size(kSliceSize, compute_replace_range(kSliceSize)) - 2;
  }
  // Where the data of recovery block `block` lies in the second PAR file.
  int64_t block_data_at(int block) const { return block_at_[size_t(block)]; }
  const std::string& block_data(int block) const { return block_data_[size_t(block)]; }

  // The run the sets of the workspace are read in: its folders, /vs skip.
  void use_cache_skip(int32_t skip) {
    run_.base_dir = base_;
    run_.cache_dir = cache_dir_;
    run_.cache_skip = skip;
    set_console_code_page(platform::kCodePageUtf8);
  }

  void write(std::u16string_view name, std::string_view bytes) const {
    platform::File file;
    file.open(path(name), platform::OpenMode::create_always);
    file.write(bytes.data(), bytes.size());
  }
  // Gives every file of the base folder a last-write time an hour back, so
  // that the cache takes their results (it keeps none of a file written in
  // the current second).
  void settle_files() const {
    const uint64_t past = platform::system_time() - 3600 * kSecond;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "data"))
      platform::set_last_write_time(entry.path().u16string(), past);
  }
  // The same for one file, two hours back: a time of its own.
  void settle(std::u16string_view name) const {
    platform::set_last_write_time(path(name), platform::system_time() - 7200 * kSecond);
  }

  // The set as the readers leave it after its packets: names, sizes,
  // hashes, PAR files, the tables laid out and the checksums in place.
  void make_set(recovery_set& set, bool with_descriptions = true) const {
    set = recovery_set{};
    set.run = &run_;
    set.parameters.set_id = kSetId;
    set.parameters.slice_size = kSliceSize;
    set.parameters.file_count = int32_t(inputs_.size());
    set.parameters.recovery_count = kRecoveryCount;
    set.parameters.replace_range = int32_t(compute_replace_range(kSliceSize));
    add_file_path(set.par.paths, path(u"set.pa3"));
    add_file_path(set.par.paths, path(u"set.vol00+02.pa3"));
    set.par.par_count = 2;
    allocate_file_table(set);
    if (!with_descriptions) return;
    for (size_t i = 0; i < inputs_.size(); ++i) {
      file_entry& file = set.files[i];
      file.size = inputs_[i].recorded;
      file.name = set.names.length;
      std::u16string name(inputs_[i].name);
      for (char16_t& c : name)
        if (c == u'/') c = platform::kSeparator;
      add_file_path(set.names, name);
      file.head_crc = uint32_t(i) * 0x01010101u;
      for (size_t b = 0; b < sizeof file.md5; ++b) file.md5[b] = uint8_t(i * 16 + b);
      file.description = packet_read::intact;
    }
    lay_out(set);
    for (size_t i = 0; i < inputs_.size(); ++i) {
      const file_entry& file = set.files[i];
      for (int64_t at = 0; at < file.size; at += kSliceSize) {
        slice_entry& slice = set.slices[size_t(file.first_slice) + size_t(at / kSliceSize)];
        slice.checksum = {};
        slice_checksum_update(slice.checksum, inputs_[i].bytes.data() + at, slice.length);
      }
      set.files[i].checksums = packet_read::intact;
    }
  }
  // A forged cache can claim huge files, and the tables for them would be
  // allocated as for a forged packet: the layout's business, not the cache's.
  static bool small_enough(const recovery_set& set) {
    uint64_t slices = 0;
    for (const file_entry& file : set.files.span())
      slices += slice_count(uint64_t(file.size), kSliceSize);
    return slices <= 65536;
  }
  // false when the sizes give no layout (the command would end there).
  bool lay_out(recovery_set& set) const {
    if (layout_slices(set) != 0 || allocate_slice_tables(set) != run_status::ok) return false;
    build_slice_tables(set);
    return true;
  }

  // Everything a verify or repair run asks of the cache once the set is
  // read, as the run would ask it, in its order. A new result is stored
  // for what the cache does not know, so that this also serves as the
  // first run.
  run_result run(verification_cache& cache, recovery_set& set, bool repair) const {
    run_result result;
    // Repair's scratch file after the two PAR files.
    scratch_sink sink;
    sink.index = 2;
    if (repair) {
      sink.scratch.open(path(u"scratch"), platform::OpenMode::temporary);
      // The work files of the damaged files, as the checks make them.
      write(u"a.txt_par.tmp", std::string(200, '\0'));
      write(u"d.dat_par.tmp", std::string(130, '\0'));
      set.work_names[0] = path(u"a.txt_par.tmp");
      set.work_names[3] = path(u"d.dat_par.tmp");
    }
    const std::u16string par_paths[] = {path(u"set.pa3"), path(u"set.vol00+02.pa3")};
    for (int32_t number = 0; number < 2; ++number) {
      platform::File par;
      platform::FileIdentity id;
      par.open(par_paths[number], platform::OpenMode::read);
      const int found = cache_par_lookup(cache, par, id);
      result.par_lookups.push_back(found);
      cached_par_counts counts;
      if (found == 1) {
        cache_par_load(cache, number, counts, par, repair ? &sink : nullptr, set);
      } else if (found == 0) {
        counts = check_par_file(cache, number, set);
        cache_par_finish(cache, counts.packets, counts.blocks, counts.partial, counts.flags, id);
      }
      result.par_counts.push_back(counts);
    }
    cache_store_checksums(cache, set);
    result.checksums = cache_load_checksums(cache, set);
    for (int32_t f = 0; f < int32_t(inputs_.size()); ++f) {
      if (inputs_[size_t(f)].recorded == 0) continue;
      platform::File input;
      input.open(path(inputs_[size_t(f)].name), platform::OpenMode::read);
      platform::FileIdentity id;
      file_state state = file_state::unchecked;
      const int found = cache_lookup_state(cache, f, state, id, input);
      if (found == 0)
        state = f == 3 ? file_state::damaged : f == 1 ? file_state::appended : file_state::complete;
      result.states.push_back(found * 100 + state_code(state));
      if (state != file_state::damaged) {
        if (found == 0) cache_store_state(cache, f, state, id);
        continue;
      }
      result.searches.push_back(search(cache, set, input, f, repair ? kCacheRepair : 0));
    }
    platform::File extra;
    extra.open(path(u"extra.bin"), platform::OpenMode::read);
    result.searches.push_back(
        search(cache, set, extra, -1, kCacheAnySlices | (repair ? kCacheRepair : 0)));
    result.misnomer = cache_lookup_misnomer(cache, 1, 64, result.misnomer_name);
    if (result.misnomer == 0) {
      platform::File copy;
      copy.open(path(u"moved/b.bin"), platform::OpenMode::read);
      cache_store_misnomer(cache, 1, join(u"", u"moved/b.bin"), copy);
    }
    for (const slice_entry& slice : set.slices.span()) {
      result.slice_states.push_back(slice.state);
      result.slice_places.push_back(slice.found_at);
    }
    for (const recovery_entry& block : set.recovery.span()) result.blocks.push_back(block);
    return result;
  }

  // Opens the stored cache and reads the set's description from it, as a
  // run does; false when either finds nothing.
  bool load_stored(verification_cache& cache, recovery_set& set, std::u16string& comment) const {
    make_set(set, false);
    return cache_open(cache, set) == 1 && cache_load_set(cache, set, comment) == 0;
  }

  // One run of the command: open, the set's description from the cache or
  // from "packets", then run(). The result of cache_open in opened.
  run_result whole_run(bool repair, int* opened = nullptr) const {
    verification_cache cache;
    recovery_set set;
    make_set(set, false);
    const int found = cache_open(cache, set);
    if (opened != nullptr) *opened = found;
    std::u16string comment;
    if (found != 1 || cache_load_set(cache, set, comment) != 0) {
      make_set(set);
      cache_store_set_text(cache, "trelka test", u"a comment");
      cache_store_files(cache, set);
    } else if (!small_enough(set) || !lay_out(set)) {
      cache_close(cache);
      return {};
    }
    run_result result = run(cache, set, repair);
    cache_close(cache);
    return result;
  }

 private:
  // What the recovery-file check finds: nothing in the index file, two
  // blocks (the second repaired) in the other.
  cached_par_counts check_par_file(verification_cache& cache, int32_t number,
                                   recovery_set& set) const {
    if (number == 0) return {3, 0, 0, 0};
    for (int block = 0; block < kRecoveryCount; ++block) {
      const uint8_t kind = block == 0 ? kCachedBlockIntact : kCachedBlockRepaired;
      cache_par_add_block(cache, block, kind, block_at_[size_t(block)]);
      // A set read from a forged cache may have no room for the blocks.
      if (size_t(block) < set.recovery.size())
        set.recovery[size_t(block)] = {block_at_[size_t(block)], number, {recovery_how::intact}};
    }
    return {2, kRecoveryCount, 0, 0};
  }

  // The damaged d.dat: its first slice found in place, its last by its
  // checksum; extra.bin: two slices of a.txt, 5 bytes in, the second after
  // a burst repair.
  int search(verification_cache& cache, recovery_set& set, platform::File& searched, int32_t file,
             int flags) const {
    platform::FileIdentity id;
    int count = 0;
    if (cache_search_lookup(cache, searched, nullptr, file, id, flags, count, set) == 1)
      return 1000 + count;
    struct found {
      int32_t slice;
      int64_t at;
      uint8_t kind;
    };
    const std::vector<found> finds = file >= 0 ? std::vector<found>{{5, 0, 3}, {7, 128, 4}}
                                               : std::vector<found>{{1, 5, 4}, {2, 69, 1}};
    for (const found& f : finds) {
      if (size_t(f.slice) >= set.slices.size()) continue;
      slice_entry& slice = set.slices[size_t(f.slice)];
      if (!slice.state.available()) slice.state = {slice_how::found};
      slice.found_at = f.at;
      cache_search_add_slice(cache, f.slice, f.kind, f.at);
    }
    cache_search_finish(cache, file, id, flags, int(finds.size()));
    return int(finds.size());
  }

  void write_par_files() {
    write(u"set.pa3", std::string(100, 'i'));
    std::string par = "head";
    const uint32_t data_size = uint32_t(block_data_size());
    for (int block = 0; block < kRecoveryCount; ++block) {
      std::vector<uint8_t> body(2 + data_size);
      put_le16(body.data(), uint16_t(block));
      block_data_.push_back(pattern(data_size, 10 + uint32_t(block)));
      std::copy(block_data_.back().begin(), block_data_.back().end(), body.begin() + 2);
      std::vector<uint8_t> packet(packet_size(uint32_t(body.size())));
      const size_t header = put_packet(packet.data(), kSetId, packet_recovery_block,
                                       uint32_t(body.size()), body.data());
      std::copy(body.begin(), body.end(), packet.begin() + ptrdiff_t(header));
      block_at_.push_back(int64_t(par.size() + header + 2));
      par.append(packet.begin(), packet.end());
    }
    // A burst in the data of block 1: only a burst repair makes it whole.
    par[size_t(block_at_[1]) + 9] ^= 0x5A;
    par[size_t(block_at_[1]) + 10] ^= 0x33;
    write(u"set.vol00+02.pa3", par);
  }

  std::filesystem::path root_;
  std::u16string base_;
  std::u16string cache_dir_;
  run_context run_;
  std::vector<input> inputs_;
  std::vector<int64_t> block_at_;
  std::vector<std::string> block_data_;
};

// The cache's two files.
struct stored_cache {
  std::string record;
  std::string profile;
};

inline std::string read_all(const std::u16string& path) {
  platform::File file;
  int64_t size = 0;
  if (!file.open(path, platform::OpenMode::read) || !file.size(size)) return {};
  std::string bytes(size_t(size), '\0');
  size_t got = 0;
  file.read(bytes.data(), bytes.size(), got);
  bytes.resize(got);
  return bytes;
}

inline stored_cache read_cache(const Workspace& ws) {
  return {read_all(ws.record_path()), read_all(ws.profile_path())};
}

// Writes the cache's files; with seal, both CRC-32 values are made to match
// (a forged cache, which only the checks behind the CRCs can stop).
inline void write_cache(const Workspace& ws, stored_cache cache, bool seal) {
  if (seal && cache.record.size() >= kRecordHeaderBytes) {
    uint8_t* header = reinterpret_cast<uint8_t*>(cache.record.data());
    put_le32(header + kProfileCrcAt,
             ~crc32_update(0xFFFFFFFF, cache.profile.data(), cache.profile.size()));
    put_le32(header + kRecordCrcAt, ~crc32_update(0xFFFFFFFF, header + kProfileCrcAt,
                                                  cache.record.size() - kProfileCrcAt));
  }
  for (const auto& [path, bytes] :
       {std::pair{ws.record_path(), &cache.record}, std::pair{ws.profile_path(), &cache.profile}}) {
    platform::File file;
    file.open(path, platform::OpenMode::create_always);
    file.write(bytes->data(), bytes->size());
  }
}

// What may be in the workspace after any run: its own files, the work files
// of repair and the cache's two files.
inline bool only_known_files(const Workspace& ws) {
  const std::u16string known[] = {
      u"a.txt",         u"sub",          u"sub/b.bin", u"empty",   u"d.dat",
      u"moved",         u"moved/b.bin",  u"extra.bin", u"set.pa3", u"set.vol00+02.pa3",
      u"a.txt_par.tmp", u"d.dat_par.tmp"};
  const std::filesystem::path data(ws.base());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    const std::u16string name = entry.path().lexically_relative(data).generic_u16string();
    if (std::find(std::begin(known), std::end(known), name) == std::end(known)) return false;
  }
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(ws.cache_dir()))) {
    const std::u16string path = entry.path().u16string();
    if (path != ws.record_path() && path != ws.profile_path()) return false;
  }
  return true;
}

// The slices and blocks a run left point into the files they name.
inline bool tables_in_bounds(const run_result& result) {
  for (const int64_t at : result.slice_places)
    if (at < -1 || at > 1000) return false;
  for (const recovery_entry& block : result.blocks)
    if (block.state.held() && (block.par_file < 0 || block.par_file > 2 || block.offset < 0))
      return false;
  return result.misnomer == 0 || result.misnomer_name == join(u"", u"moved/b.bin");
}

// One input of the fuzz target: edits to the stored cache, then a run.
//   0      bit 0 seal the CRCs; bit 1 run as repair; bit 2 the bytes after
//          the edits go to the end of the profile (else of the record file)
//   1      number of edits n
//   2..    n edits of 4 bytes: target (bit 0 the profile, else the record
//          file; bit 1 set the byte, else XOR it), offset (16 bits little-
//          endian, modulo the file's size), value
//   rest   appended to the file chosen by bit 2 of byte 0
// false when the run broke a promise of the cache.
inline bool run(const Workspace& ws, const stored_cache& stored, const uint8_t* data, size_t size) {
  if (size < 2) return true;
  stored_cache cache = stored;
  const uint8_t flags = data[0];
  size_t at = 2;
  for (size_t edit = 0; edit < data[1] && at + 4 <= size; ++edit, at += 4) {
    std::string& bytes = (data[at] & 1) != 0 ? cache.profile : cache.record;
    if (bytes.empty()) continue;
    char& byte = bytes[get_le16(data + at + 1) % bytes.size()];
    byte = (data[at] & 2) != 0 ? char(data[at + 3]) : char(byte ^ data[at + 3]);
  }
  ((flags & 4) != 0 ? cache.profile : cache.record)
      .append(reinterpret_cast<const char*>(data) + std::min(at, size), size - std::min(at, size));
  write_cache(ws, cache, (flags & 1) != 0);
  const run_result result = ws.whole_run((flags & 2) != 0);
  return tables_in_bounds(result) && only_known_files(ws);
}

}  // namespace cache_exercise
