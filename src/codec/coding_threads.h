// The coding threads: the calling thread and count - 1 workers. The calling
// thread hands each worker its share of a job through two manual-reset
// events (start and done) and a shared run word; there are no locks. A job
// runs as body(0) on the calling thread and body(i) on worker i at the same
// time, and the calling thread waits for all of them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"

class coding_threads {
 public:
  coding_threads() = default;
  ~coding_threads() { stop(); }
  coding_threads(const coding_threads&) = delete;
  coding_threads& operator=(const coding_threads&) = delete;

  // Starts count - 1 workers; false when the system refuses one (none is
  // left running then).
  bool start(int count);
  // body(i) for every i below count(), each on its own thread; returns when
  // all are done.
  void run(const std::function<void(int)>& body);
  // Threads a job runs on: 1 until started.
  int count() const { return static_cast<int>(workers_.size()) + 1; }
  void stop();

 private:
  struct worker {
    platform::Event start;
    platform::Event done;
    platform::Thread thread;
  };
  void loop(worker& self, int id);

  std::vector<std::unique_ptr<worker>> workers_;
  std::atomic<int> run_word_{0};
  const std::function<void(int)>* job_ = nullptr;
};

// The share of thread id among count threads of `items` items, cut at
// multiples of `unit`: [begin, end).
inline void thread_share(size_t items, int id, int count, size_t unit, size_t& begin,
                         size_t& end) {
  const size_t units = (items + unit - 1) / unit;
  begin = std::min(items, units * static_cast<size_t>(id) / static_cast<size_t>(count) * unit);
  end = std::min(items, units * static_cast<size_t>(id + 1) / static_cast<size_t>(count) * unit);
}
