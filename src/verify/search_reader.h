// The reading thread of the fast slice search: it reads the next piece of
// the searched file into the third slice of the search buffer while the
// main thread slides the window over the first two.
//
// The hand-over uses two manual-reset events. The main thread asks for a
// piece (go) only when no piece is outstanding and touches the third slice
// only after the thread has said it is done; so the two never use the same
// bytes at once. Every wait of either side ends when the other side ends:
// the thread's reads always end with done, and stop() ends the thread
// whatever it is waiting for. The thread never prints.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/run_status.h"
#include "platform/platform.h"

class search_reader {
 public:
  // piece: where the pieces go (the third slice of the buffer).
  search_reader(platform::File& file, uint8_t* piece) : file_(file), piece_(piece) {}
  ~search_reader() { stop(); }
  search_reader(const search_reader&) = delete;
  search_reader& operator=(const search_reader&) = delete;

  // False when the thread cannot be started (the system's error recorded).
  bool start();
  // Asks for count (> 0) bytes from offset on.
  void request(int64_t offset, size_t count);
  // Waits for the piece asked for: ok when the read is over (read() tells
  // whether it brought the whole piece; when not, error() holds the system's
  // code, 0 for a short read). While waiting, tick runs about every 100 ms;
  // a status other than ok ends the wait with it (the piece is then still
  // outstanding).
  run_status wait(const std::function<run_status()>& tick);
  bool read() const { return ok_; }
  int error() const { return error_; }
  // Ends the thread and waits for it; a read in progress is finished first.
  void stop();

 private:
  void run();

  platform::File& file_;
  uint8_t* piece_;
  std::atomic<size_t> count_{0};   // 0 ends the thread
  int64_t offset_ = 0;
  bool ok_ = false;
  int error_ = 0;
  platform::Event go_;
  platform::Event done_;
  platform::Thread thread_;
};
