/*
 * Splits input files larger than the plan's split size into numbered pieces beside them, and
 * checks, lists and removes those pieces. split_input_files counts every file's pieces, refuses
 * more than 999, and makes sure no input file would be overwritten by a piece. It then has one
 * Splitter copy the pieces through a shared 64 KiB buffer while a split_stop records how far it
 * got, and remove_split_files uses that record to delete what was made. check_split_pieces and
 * planned_split_pieces work from the plan's name list and current file sizes.
 */
#include "create/split_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/name_list.h"
#include "common/paths.h"
#include "common/progress.h"
#include "create/create_plan.h"
#include "create/input_files.h"
#include "format/set_id.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kMostPieces = 999;
constexpr size_t kPiece = 65536;

// Pieces of a file of size bytes; kMostPieces + 1 stands for any more.
int32_t pieces_of(const create_plan& plan, int64_t size) {
  const int64_t split = plan.split_size;
  // For example, with split 100, size 250 gives 3 pieces and size 100 gives 0.
  if (split == 0 || size <= split) return 0;
  const int64_t pieces = (size + split - 1) / split;
  return pieces > kMostPieces ? kMostPieces + 1 : static_cast<int32_t>(pieces);
}

int32_t piece_count(const create_plan& plan, const file_entry& file) {
  return pieces_of(plan, file.size);
}

run_status report_too_many_pieces(int32_t index) {
  print("too many split file, %d\n", index);
  return run_status::error;
}

// For example, piece 7 of "a" is "a.007".
void piece_path(std::u16string_view input, int32_t piece, std::u16string& out) {
  out = input;
  char number[16];
  std::snprintf(number, sizeof number, ".%03d", piece);
  for (const char* c = number; *c != 0; ++c) out += static_cast<char16_t>(*c);
}

void piece_name(const create_plan& plan, const file_entry& file, int32_t piece,
                std::u16string& out) {
  piece_path(input_path(plan, file), piece, out);
}

int compare_names(std::u16string_view a, std::u16string_view b) {
  // Without case on Windows and by code units elsewhere, for both the sort and the lookup below.
  if constexpr (platform::kWindows) return compare_ignore_case(a, b);
  return a.compare(b);
}

struct FreeIndexes {
  void operator()(int32_t* p) const { std::free(p); }
};

// An input file named like a piece of another input file ("a.001" beside a
// split "a") would be overwritten by that piece. An error after a message.
run_status check_piece_names(const create_plan& plan, const file_entry* files) {
  const int32_t count = plan.file_count;
  std::unique_ptr<int32_t, FreeIndexes> split(
      static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count))));
  if (!split) {
    print("malloc, %d\n", static_cast<int>(sizeof(int32_t) * static_cast<size_t>(count)));
    return run_status::error;
  }
  int32_t* const first = split.get();
  int32_t* last = first;
  for (int32_t i = 0; i < count; ++i)
    if (piece_count(plan, files[i]) > 0) *last++ = i;
  auto name_of = [&plan, files](int32_t i) { return input_name(plan, files[i]); };
  std::sort(first, last,
            [&](int32_t a, int32_t b) { return compare_names(name_of(a), name_of(b)) < 0; });
  for (int32_t i = 0; i < count; ++i) {
    const std::u16string_view name = input_name(plan, files[i]);
    const size_t n = name.size();
    // At least one stem character, then a dot and three characters.
    if (n < 5 || name[n - 4] != u'.') continue;
    int piece = 0;
    for (size_t d = n - 3; d < n; ++d) {
      // A non-digit sets -1000, which two more steps cannot lift above 0, so any non-digit or
      // "000" is skipped.
      piece = name[d] >= u'0' && name[d] <= u'9' ? piece * 10 + (name[d] - u'0') : -1000;
    }
    if (piece < 1) continue;
    const std::u16string_view stem = name.substr(0, n - 4);
    int32_t* found = std::lower_bound(first, last, stem, [&](int32_t a, std::u16string_view b) {
      return compare_names(name_of(a), b) < 0;
    });
    if (found != last && compare_names(name_of(*found), stem) == 0 &&
        piece <= piece_count(plan, files[*found])) {
      print_with_path("filename is invalid, %s\n", name);
      return run_status::error;
    }
  }
  return run_status::ok;
}

struct FreeBuffer {
  void operator()(uint8_t* p) const { std::free(p); }
};

class Splitter {
 public:
  Splitter(const create_plan& plan, const file_entry* files, int32_t all_pieces, uint8_t* buffer)
      : plan_(plan), files_(files), all_(all_pieces), buffer_(buffer) {}

  run_status split(int32_t i, split_stop& stop) {
    const file_entry& file = files_[i];
    stop.file = i;
    stop.pieces = 0;
    platform::File input;
    if (!input.open(input_path(plan_, file), platform::OpenMode::read)) {
      print_system_error();
      print_with_path("cannot open file, %s\n", input_name(plan_, file));
      return run_status::error;
    }
    const int32_t pieces = piece_count(plan_, file);
    int64_t left = file.size;
    std::u16string name;
    for (int32_t j = 1; j <= pieces; ++j) {
      piece_name(plan_, file, j, name);
      platform::File piece;
      if (!piece.open(name, platform::OpenMode::create_always)) {
        print_system_error();
        print_with_path("cannot create file, %s\n", display_path(name));
        return run_status::error;
      }
      // Counted once the piece file exists, even if its copy then fails, so removal also deletes a
      // partial piece.
      stop.pieces = j;
      // For example, 250 bytes at split 100 give pieces of 100, 100 and 50.
      const int64_t bytes = std::min<int64_t>(left, plan_.split_size);
      if (const run_status copied = copy(input, piece, bytes, i, j); copied != run_status::ok)
        return copied;
      left -= bytes;
      ++done_;
    }
    return run_status::ok;
  }

 private:
  run_status copy(platform::File& input, platform::File& piece, int64_t bytes, int32_t i, int32_t j) {
    // No seek is made, so each piece relies on reads continuing where the previous piece's
    // stopped.
    for (int64_t left = bytes; left > 0;) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(left, kPiece));
      size_t got = 0;
      const bool read = input.read(buffer_, want, got);
      // A short read means the file ended before its recorded size and is treated as a read error.
      if (!read || got < want) {
        if (!read) print_system_error();
        print("ReadFile, input file %d\n", i);
        return run_status::error;
      }
      if (!piece.write(buffer_, want)) {
        print_system_error();
        print("WriteFile, split file %d.%03d", i, j);
        return run_status::error;
      }
      left -= static_cast<int64_t>(want);
      // Progress counts finished pieces over all pieces, so it moves once per piece though checked
      // after every chunk. A non-ok status from the pace ends the copy and is passed up.
      if (const run_status shown = pace_.update(static_cast<int>(int64_t{done_} * 100 / all_));
          shown != run_status::ok)
        return shown;
    }
    return run_status::ok;
  }

  const create_plan& plan_;
  const file_entry* files_;
  int32_t all_;
  int32_t done_ = 0;
  uint8_t* buffer_;
  progress_pace pace_;
};

}  // namespace

run_status split_input_files(const create_plan& plan, const file_entry* files,
                             split_stop& stop) {
  // Reset first, so the record never carries a previous call's position.
  stop = split_stop();
  const int32_t count = plan.file_count;
  int32_t all = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t pieces = piece_count(plan, files[i]);
    // The first file in index order needing over 999 pieces is reported by its index, before any
    // piece is written.
    if (pieces > kMostPieces) return report_too_many_pieces(i);
    all += pieces;
  }
  // Nothing to split: no name check, buffer or progress.
  if (all == 0) return run_status::ok;
  if (check_piece_names(plan, files) != run_status::ok) return run_status::error;
  std::unique_ptr<uint8_t, FreeBuffer> buffer(static_cast<uint8_t*>(std::malloc(kPiece)));
  if (!buffer) {
    print("malloc, %d\n", static_cast<int>(kPiece));
    return run_status::error;
  }
  print("\n");
  progress_start(0, "split file");
  Splitter splitter(plan, files, all, buffer.get());
  for (int32_t i = 0; i < count; ++i) {
    if (piece_count(plan, files[i]) == 0) continue;
    if (const run_status result = splitter.split(i, stop); result != run_status::ok)
      return result;
  }
  progress_end();
  return run_status::ok;
}

run_status check_split_pieces(const create_plan& plan) {
  if (plan.split_size == 0) return run_status::ok;
  const NameList& names = plan.names;
  // The file that needs too many pieces and comes first in the set's order.
  int first = -1;
  for (int offset = 0; offset < names.length; offset = next_name(names, offset)) {
    platform::FileInfo info;
    if (input_file_info(plan, name_at(names, offset), info) != run_status::ok)
      return run_status::error;
    if (info.is_directory || pieces_of(plan, info.size) <= kMostPieces) continue;
    // The name list is unsorted, so the file chosen is the least under set_name_less, ties going
    // to the earlier name.
    if (first < 0 || set_name_less(name_at(names, offset), name_at(names, first))) first = offset;
  }
  if (first < 0) return run_status::ok;
  // Its index: the names sorted before it; equal sort keys keep their order.
  const std::u16string_view name = name_at(names, first);
  int32_t index = 0;
  for (int offset = 0; offset < names.length; offset = next_name(names, offset)) {
    const std::u16string_view other = name_at(names, offset);
    // Counts every name ordering before it, plus equal-keyed names earlier in the list: the place
    // a stable sort by set_name_less gives it.
    if (set_name_less(other, name) || (offset < first && !set_name_less(name, other))) ++index;
  }
  return report_too_many_pieces(index);
}

run_status planned_split_pieces(const create_plan& plan, std::vector<std::u16string>& paths) {
  paths.clear();
  if (plan.split_size == 0) return run_status::ok;
  const NameList& names = plan.names;
  std::u16string path;
  // Each non-directory file adds one path per piece, in name-list order; a failed lookup returns
  // error with paths partly filled.
  for (int offset = 0; offset < names.length; offset = next_name(names, offset)) {
    platform::FileInfo info;
    if (input_file_info(plan, name_at(names, offset), info) != run_status::ok)
      return run_status::error;
    if (info.is_directory) continue;
    const std::u16string input = plan.run->base_dir + std::u16string(name_at(names, offset));
    for (int32_t j = 1; j <= pieces_of(plan, info.size); ++j) {
      piece_path(input, j, path);
      paths.push_back(path);
    }
  }
  return run_status::ok;
}

void remove_split_files(const create_plan& plan, const file_entry* files, const split_stop& stop) {
  std::u16string name;
  // Files before stop.file that had pieces were fully split, so all their pieces go; for stop.file
  // only the stop.pieces created.
  for (int32_t i = 0; i <= stop.file; ++i) {
    const int32_t pieces = i == stop.file ? stop.pieces : piece_count(plan, files[i]);
    for (int32_t j = 1; j <= pieces; ++j) {
      piece_name(plan, files[i], j, name);
      // A failed delete abandons the rest of that file's pieces but goes on with the next file.
      if (!platform::delete_file(name)) break;
    }
  }
}
