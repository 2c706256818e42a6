// The second coding thread. The main thread hands it work through two
// manual-reset events (start and done) and a shared run word; there are no
// locks. Each job runs as body(0) on the main thread and body(1) on the
// worker at the same time, and the main thread waits for both.
#pragma once

#include <atomic>
#include <functional>

#include "platform/platform.h"

class coding_worker {
 public:
  coding_worker() = default;
  ~coding_worker() { stop(); }
  coding_worker(const coding_worker&) = delete;
  coding_worker& operator=(const coding_worker&) = delete;

  // Starts the worker; false when the system refuses the thread.
  bool start();
  // body(0) here and, when the worker runs, body(1) there; returns when both
  // are done. Without a worker body(1) also runs here, after body(0).
  void run(const std::function<void(int)>& body);
  bool running() const { return thread_.running(); }
  void stop();

 private:
  void loop();

  platform::Event start_;
  platform::Event done_;
  platform::Thread thread_;
  std::atomic<int> run_word_{0};
  const std::function<void(int)>* job_ = nullptr;
};
