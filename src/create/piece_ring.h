// The hand-over of pieces between the reader thread of input-file hashing
// and the main thread. The reader fills a ring of kRing buffers ahead of
// the main thread, which hashes them in order and hands each buffer back.
//
// Each side publishes how far it got in a counter and wakes the other
// through an event; a waiter clears the event, looks at the counters again
// and only then sleeps, so no wake-up is lost. The end of either side is
// published the same way: a failed read ends every wait of the main thread,
// and stop() ends every wait of the reader, so neither can wait for the
// other for ever. The main thread also looks at the keys while it waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/run_status.h"
#include "platform/platform.h"

class piece_ring {
 public:
  // Pieces in flight: the reader, the slower side, rarely waits.
  static constexpr size_t kRing = 16;
  // The main thread, much the faster, sleeps until a batch of pieces is in:
  // waking it costs the reader a system call, once per batch instead of
  // once per piece.
  static constexpr size_t kBatch = kRing / 2;

  // last: the number of the file's last piece. Piece 0 is read before the
  // reader starts and counts as in.
  explicit piece_ring(size_t last) : last_(last) {}

  // Reader: waits until the buffer of piece n may be filled; false once the
  // main thread has stopped.
  bool wait_free(size_t n);
  // Reader: piece n is in (ok), or its read failed, which ends the reading.
  void put(size_t n, bool ok);

  // Main thread: waits for piece n. ok when it is in, an error when its
  // read failed; while waiting, tick runs about every tick_ms milliseconds
  // and a result other than ok (a cancel) ends the wait with that result.
  run_status wait_filled(size_t n, const std::function<run_status()>& tick,
                         uint32_t tick_ms = 100);
  // Main thread: done with piece n; its buffer may be filled again.
  void release(size_t n);
  // Main thread: no more pieces are wanted; the reader ends.
  void stop();

 private:
  const size_t last_;
  std::atomic<size_t> filled_{1};       // pieces 0 to filled_ - 1 are in
  std::atomic<bool> failed_{false};     // the read of piece filled_ failed
  std::atomic<size_t> released_{0};     // pieces the main thread is done with
  std::atomic<bool> stopped_{false};
  platform::Event filled_event_;
  platform::Event free_event_;
};
