/*
 * A pool of workers that each wait on their start event, run the shared job with their id and then
 * set done. run wakes them all, runs id 0 itself and waits for every done. stop clears run_word_
 * and wakes them so that each loop exits, then joins them.
 */
#include "codec/coding_threads.h"

#include <new>

bool coding_threads::start(int count) {
  stop();
  run_word_ = 1;
  try {
    workers_.reserve(count > 1 ? static_cast<size_t>(count - 1) : 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int id = 1; id < count; ++id) {
    std::unique_ptr<worker> w(new (std::nothrow) worker);
    if (!w) {
      stop();
      return false;
    }
    worker& self = *w;
    workers_.push_back(std::move(w));
    if (!self.thread.start([this, &self, id] { loop(self, id); })) {
      workers_.pop_back();
      stop();
      return false;
    }
  }
  return true;
}

void coding_threads::loop(worker& self, int id) {
  for (;;) {
    self.start.wait();
    if (run_word_ == 0) break;
    // Cleared before done is set, so the next run's start.set, which only follows done, is not
    // lost.
    self.start.reset();
    (*job_)(id);
    self.done.set();
  }
}

void coding_threads::run(const std::function<void(int)>& body) {
  job_ = &body;
  for (auto& w : workers_) w->start.set();
  body(0);
  for (auto& w : workers_) {
    w->done.wait();
    w->done.reset();
  }
}

void coding_threads::stop() {
  run_word_ = 0;
  for (auto& w : workers_) w->start.set();
  for (auto& w : workers_) w->thread.join();
  workers_.clear();
}
