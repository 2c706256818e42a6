/*
 * Runs the full checks of ahead_check entries on hashing threads, each thread keeping up to two
 * files open so that one md5_update_pair call hashes a piece of each. A thread takes indices from
 * its crew_hands, opens the file and checks its size and identity, then repeatedly reads a piece
 * per lane, hashes it and publishes the bytes done. A lane whose read or take ends is concluded:
 * the result is stored, the file closed and the index handed back with finish. check_ahead gives
 * this worker and a progress tick to work_in_order, which calls finished for each index in order.
 */
#include "verify/checks_ahead.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "checksum/md5.h"
#include "common/hashing_crew.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "set/recovery_set.h"
#include "verify/verify_file.h"

namespace {

// One of the two files a checking thread works on at a time.
struct lane {
  size_t index = 0;
  ahead_check* check = nullptr;   // null: the lane is free
  platform::File opened;
  std::optional<byte_check> bytes;
};

class checker {
 public:
  checker(const recovery_set& set, std::span<ahead_check> checks, const crew_hands& hands)
      : set_(set), checks_(checks), hands_(hands) {}

  // Checks the files it takes, two side by side while there are two.
  void run() {
    // Two lanes let one md5_update_pair call hash a piece from each of two files.
    lane lanes[2];
    for (;;) {
      for (lane& l : lanes) fill(l);
      // The loop ends only when fill found nothing more for either lane.
      if (lanes[0].check == nullptr && lanes[1].check == nullptr) return;   // none left
      lane* reading[2];
      size_t count = 0;
      for (lane& l : lanes) {
        if (l.check == nullptr) continue;
        // A false read ends this file's check; conclude frees the lane, and the next round's fill
        // refills it.
        if (l.bytes->read()) {
          reading[count++] = &l;
        } else {
          conclude(l);
        }
      }
      if (count == 2) {
        byte_check& a = *reading[0]->bytes;
        byte_check& b = *reading[1]->bytes;
        md5_update_pair(a.md5(), a.piece(), a.piece_size(), b.md5(), b.piece(), b.piece_size());
      } else if (count == 1) {
        byte_check& a = *reading[0]->bytes;
        md5_update(a.md5(), a.piece(), a.piece_size());
      }
      for (size_t i = 0; i < count; ++i) {
        lane& l = *reading[i];
        // A false take ends the check after this piece was hashed; otherwise done is published for
        // the progress tick, which only turns it into a percentage, hence relaxed order.
        if (!l.bytes->take()) {
          conclude(l);
          continue;
        }
        l.check->done.store(l.bytes->done(), std::memory_order_relaxed);
      }
      // Stop is tested once per round, so a cancel waits for at most one piece per lane.
      if (hands_.stop() != run_status::ok) return;
    }
  }

 private:
  // Takes the next file that opens as described into a free lane; the
  // others taken on the way are finished unchecked.
  void fill(lane& l) {
    while (l.check == nullptr) {
      const size_t i = hands_.take();
      if (i >= checks_.size()) return;
      ahead_check& check = checks_[i];
      // A file that has no check, will not open, is of the wrong size or has no identity is
      // finished with kNotChecked left in result, so the main thread checks it itself.
      if (check.file < 0 || !open(check, l.opened)) {
        l.opened.close();
        hands_.finish(i);
        continue;
      }
      if (check.start_writeback) l.opened.start_writeback();
      l.index = i;
      l.check = &check;
      l.bytes.emplace(set_, check.file, check.counting, l.opened);
    }
  }

  bool open(ahead_check& check, platform::File& opened) {
    // For example with 1000 bytes described, a file of 1200 bytes passes only when exact_size is
    // false.
    const int64_t wanted = set_.files[size_t(check.file)].size;
    int64_t size = 0;
    return opened.open(check.path, platform::OpenMode::read) && opened.size(size) &&
           platform::file_identity(opened, check.id) &&
           (check.exact_size ? size == wanted : size >= wanted);
  }

  void conclude(lane& l) {
    const int result = l.bytes->result();
    // A failed read gets its second chance, and its report, on the main thread.
    if (result == kFileIntact || result == kFileCheckFailed) {
      l.check->result = result;
      l.check->leading = l.check->counting ? l.bytes->good() : 0;
    }
    // after_failure runs while the file is still open, before the lane releases it.
    if (result == kFileCheckFailed && l.check->after_failure)
      l.check->after_failure(*l.check, l.opened, hands_.stop);
    l.bytes.reset();
    l.opened.close();
    l.check = nullptr;
    // finish comes last, after the check's fields are written and the file closed.
    hands_.finish(l.index);
  }

  const recovery_set& set_;
  std::span<ahead_check> checks_;
  const crew_hands& hands_;
};

}  // namespace

run_status check_ahead(const recovery_set& set, std::span<ahead_check> checks,
                       const std::function<run_status(size_t)>& finished) {
  const auto worker = [&](const crew_hands& hands) { checker(set, checks, hands).run(); };
  progress_pace pace;
  // An index no entry has, so the first tick prints a full progress_file line with the title;
  // later ticks for the same index only update the percentage.
  size_t shown = checks.size();
  const auto tick = [&](size_t i) {
    const ahead_check& check = checks[i];
    if (check.file < 0 || !pace.due()) return run_status::ok;
    const int percent = percent_done(check.done.load(), set.files[size_t(check.file)].size);
    const run_status result =
        shown == i ? progress_update(percent) : progress_file(percent, check.title);
    shown = i;
    return result;
  };
  return work_in_order(checks.size(), set.run->machine.cpu_count, worker, finished, tick);
}
