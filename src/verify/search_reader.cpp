#include "verify/search_reader.h"

bool search_reader::start() {
  return thread_.start([this] { run(); });
}

void search_reader::request(int64_t offset, size_t count) {
  offset_ = offset;
  count_.store(count);
  go_.set();
}

run_status search_reader::wait(const std::function<run_status()>& tick) {
  for (;;) {
    if (done_.wait_for(100)) {
      done_.reset();
      return run_status::ok;
    }
    if (const run_status ticked = tick(); ticked != run_status::ok) return ticked;
  }
}

void search_reader::stop() {
  if (!thread_.running()) return;
  count_.store(0);
  go_.set();
  thread_.join();
}

void search_reader::run() {
  for (;;) {
    go_.wait();
    // Reset before the count is read: a stop that comes in between leaves
    // the count at 0, one that comes later leaves go set.
    go_.reset();
    const size_t count = count_.load();
    if (count == 0) return;
    size_t got = 0;
    const bool read = file_.seek(offset_) && file_.read(piece_, count, got);
    error_ = read ? 0 : platform::last_error();
    ok_ = read && got == count;
    done_.set();
  }
}
