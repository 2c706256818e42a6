// What both slice searches do with a slice they found, and how they report
// their progress.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/progress.h"
#include "platform/platform.h"

struct recovery_set;
class work_files;

// How a slice was found; the verification cache keeps it with the position.
inline constexpr int kFoundExact = 0;          // its checksum matched where tested
inline constexpr int kFoundBurstRepaired = 1;  // after a short burst was repaired
inline constexpr int kFoundInPlace = 3;        // where the previous match let it expect
inline constexpr int kFoundByIndex = 4;        // by the index of slice CRC-32s

// The search of one file for the slices of one input file.
struct search_marks {
  recovery_set& set;
  int32_t first;                 // first slice of the input file
  platform::File& searched;
  platform::File* work;          // repair's work file, or null
  int count = 0;                 // slices found in this search
  // Repair's work files of every input file, when the search is for the
  // slices of any of them (first and work are then not used).
  work_files* owners = nullptr;
};

// Marks slice j found at position. A lost slice becomes available, and in
// repair its bytes go into its input file's work file at the slice's place: written from
// bytes (the fast search), or copied from the searched file when bytes is
// null (the simple search). 0, or -1 after a failed write was reported.
int mark_found(search_marks& marks, int32_t slice, int64_t position, int kind,
               const uint8_t* bytes);

// For tests: called for every slice a search counts, with its kind.
using found_slice_hook = void (*)(int32_t slice, int kind, int64_t position);
void set_found_slice_hook(found_slice_hook hook);

// About once a second, the share of the searched file done; the first report
// of a search shows the file's name.
class search_progress {
 public:
  explicit search_progress(std::u16string_view path) : path_(path) {}
  // 0, or -2 when the user cancelled.
  int report(int64_t done, int64_t whole) {
    if (!pace_.due()) return 0;
    const int percent = percent_done(done, whole);
    if (shown_) return progress_update(percent);
    shown_ = true;
    return progress_file(percent, path_);
  }

 private:
  std::u16string_view path_;
  progress_pace pace_;
  bool shown_ = false;
};
