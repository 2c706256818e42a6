/*
 * Gives lost slices of input files a damage class from where their found neighbours say they lie
 * and, in repair, copies those bytes from the searched file into a work file. partial_step holds
 * the set, the limits and the running count. infer pairs each lost slice with its nearest found
 * slices on either side, place_partial_slice turns them into a placement, and give copies the
 * bytes and records the class. Each entry point clears the places it read, and a failed copy stops
 * the rest of that call.
 */
#include "verify/partial_slices.h"

#include <span>
#include <vector>

#include "common/file_access.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "set/work_files.h"
#include "verify/partial_placement.h"

namespace {

constexpr int32_t kWholeFileInPlace = 0x10;
constexpr int32_t kSingleSliceInPlace = 0x20;

// Where repair puts the bytes of classed slices: the work file of the
// searched input file, or each input file's own; neither in verify.
struct work_target {
  platform::File* given = nullptr;
  work_files* owners = nullptr;

  bool wanted() const { return given != nullptr || owners != nullptr; }
  // The open work file of input file `file`, or null after the message.
  platform::File* file(int32_t file) const { return given != nullptr ? given : owners->open(file); }
};

// Found in the searched file by the search that has just run.
bool is_anchor(const slice_entry& slice) {
  // A found_at of -1, set by forget_places, keeps a slice found in an earlier searched file from
  // serving as an anchor.
  return slice.state == slice_state{slice_how::found} && slice.found_at >= 0;
}

void forget_places(std::span<slice_entry> slices) {
  for (slice_entry& slice : slices) slice.found_at = -1;
}

struct partial_step {
  recovery_set& set;
  platform::File& searched;
  const reporter& out;
  placement_limits limits;
  int classed = 0;
  bool stopped = false;   // a copy failed: no more classes

  // Gives slice `index` of input file `file` its class, after repair has
  // copied its bytes. false when the copy failed (reported).
  bool give(int32_t file, int32_t index, const slice_placement& placement, const work_target& work) {
    // Global slice number; index is its position within its own file.
    const int32_t number = set.files[size_t(file)].first_slice + index;
    if (work.wanted()) {
      platform::File* target = work.file(file);
      if (target == nullptr) return false;
      // The slice's offset in its input file. Each piece lands at that offset plus piece.at, so
      // index 3 with a slice size of 1024 and piece.at 100 gives 3172.
      const int64_t place = int64_t(index) * limits.slice_size;
      for (int p = 0; p < placement.piece_count; ++p) {
        const placement_piece& piece = placement.pieces[p];
        if (file_copy_data(searched, piece.from, *target, place + piece.at, piece.length, out) !=
            0) {
          out.print("file_copy_data, %d\n", number);
          return false;
        }
      }
    }
    // This runs only after every copy succeeded. The state stays lost, so the searches keep
    // looking for the slice, but it now carries the placement's damage class.
    set.slices[size_t(number)].state = {slice_how::lost, uint8_t(placement.damage)};
    ++classed;
    return true;
  }

  // The placement rules for the lost slices of one input file.
  void infer(int32_t file, const work_target& work) {
    const std::span<slice_entry> slices = file_slices(set, file);
    const int32_t count = int32_t(slices.size());
    // after[i] is the nearest found slice past i. With anchors at 2 and 5 of six slices,
    // after[0..1] are slice 2, after[2..4] are slice 5, and after[5] stays empty.
    std::vector<slice_anchor> after(slices.size());
    for (int32_t i = count - 1; i > 0; --i)
      after[size_t(i - 1)] = is_anchor(slices[size_t(i)]) ? slice_anchor{i, slices[size_t(i)].found_at}
                                                           : after[size_t(i)];
    slice_anchor before;
    for (int32_t i = 0; i < count && !stopped; ++i) {
      const slice_entry& slice = slices[size_t(i)];
      if (is_anchor(slice)) before = {i, slice.found_at};
      if (slice.state.available()) continue;
      const slice_placement placement = place_partial_slice(
          i, count, slice.length, slice.state.damage, before, after[size_t(i)], limits);
      // A damage of 0 means no place could be given, and the slice is left untouched.
      if (placement.damage != 0 && !give(file, i, placement, work)) stopped = true;
    }
  }
};

partial_step make_step(recovery_set& set, platform::File& searched, int64_t size,
                       const reporter& out) {
  return {set, searched, out, {set.parameters.slice_size, size, set.run->partial_limit}};
}

}  // namespace

int infer_partial_slices(int32_t file, platform::File& searched, platform::File* work,
                         int64_t size, recovery_set& set, const reporter& out) {
  partial_step step = make_step(set, searched, size, out);
  if (step.limits.threshold > 0) step.infer(file, {work});
  forget_places(file_slices(set, file));
  return step.classed;
}

int assume_in_place(int32_t file, platform::File& searched, platform::File* work, int64_t size,
                    recovery_set& set, const reporter& out) {
  partial_step step = make_step(set, searched, size, out);
  const int64_t recorded = set.files[size_t(file)].size;
  const int64_t slice_size = step.limits.slice_size;
  // A recorded size of 800 with slices of 1024 takes kSingleSliceInPlace; with a threshold above
  // kWholeFileInPlace, only such one-slice files pass the check below.
  const int32_t damage = recorded <= slice_size ? kSingleSliceInPlace : kWholeFileInPlace;
  const std::span<slice_entry> slices = file_slices(set, file);
  // Slices are taken as they lie only when the searched file has exactly the recorded size.
  if (size == recorded && step.limits.threshold > 0 && damage >= step.limits.threshold) {
    const work_target target{work};
    for (size_t i = 0; i < slices.size() && !step.stopped; ++i) {
      if (slices[i].state != slice_state{}) continue;
      slice_placement placement;
      placement.damage = damage;
      // One piece holds slice i's bytes at its own offset: slice 2 with a slice size of 1024 comes
      // from 2048 and goes to 2048 in the work file.
      placement.pieces[0] = {int64_t(i) * slice_size, 0, slices[i].length};
      placement.piece_count = 1;
      if (!step.give(file, int32_t(i), placement, target)) step.stopped = true;
    }
  }
  forget_places(slices);
  return step.classed;
}

int infer_partial_slices_all(platform::File& searched, int64_t size, work_files* owners,
                             recovery_set& set, const reporter& out) {
  partial_step step = make_step(set, searched, size, out);
  const work_target target{nullptr, owners};
  for (int32_t f = 0; f < int32_t(set.files.size()) && step.limits.threshold > 0 && !step.stopped;
       ++f)
    if (set.files[size_t(f)].size > 0) step.infer(f, target);
  forget_places(set.slices.span());
  return step.classed;
}

int add_partial_slices(int found, int32_t file, platform::File& searched, platform::File* work,
                       int64_t size, recovery_set& set, const reporter& out) {
  if (set.run->partial_limit == 0) return found;
  // Neighbours exist only when the search found something; otherwise the searched file may still
  // be the input file in place.
  if (found > 0) return found + infer_partial_slices(file, searched, work, size, set, out);
  return assume_in_place(file, searched, work, size, set, out);
}
