#include "codec/coding_threads.h"

bool coding_worker::start() {
  run_word_ = 1;
  if (thread_.start([this] { loop(); })) return true;
  run_word_ = 0;
  return false;
}

void coding_worker::loop() {
  for (;;) {
    start_.wait();
    if (run_word_ == 0) break;
    start_.reset();
    (*job_)(1);
    done_.set();
  }
}

void coding_worker::run(const std::function<void(int)>& body) {
  if (!thread_.running()) {
    body(0);
    body(1);
    return;
  }
  job_ = &body;
  start_.set();
  body(0);
  done_.wait();
  done_.reset();
}

void coding_worker::stop() {
  if (!thread_.running()) return;
  run_word_ = 0;
  start_.set();
  thread_.join();
  start_.reset();
}
