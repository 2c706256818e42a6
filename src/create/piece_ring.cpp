#include "create/piece_ring.h"

#include <algorithm>

bool piece_ring::wait_free(size_t n) {
  // The buffer of piece n last held piece n - kRing.
  const auto free = [&] { return n < kRing || released_.load() > n - kRing; };
  for (;;) {
    if (stopped_.load()) return false;
    if (free()) return true;
    free_event_.reset();
    if (stopped_.load() || free()) continue;
    free_event_.wait();
  }
}

void piece_ring::put(size_t n, bool ok) {
  if (ok) {
    filled_.store(n + 1);
  } else {
    failed_.store(true);
  }
  if (!ok || n == last_ || (n + 1) % kBatch == 0) filled_event_.set();
}

run_status piece_ring::wait_filled(size_t n, const std::function<run_status()>& tick,
                                   uint32_t tick_ms) {
  if (filled_.load() > n) return run_status::ok;
  // The last piece of n's batch: the reader wakes this side when it is in.
  const size_t batch_end = std::min(last_, (n / kBatch + 1) * kBatch - 1);
  const auto ended = [&] { return filled_.load() > batch_end || failed_.load(); };
  for (;;) {
    if (ended()) {
      // After a failure the count stays where the failed piece begins.
      return filled_.load() > n ? run_status::ok : run_status::error;
    }
    filled_event_.reset();
    if (ended()) continue;
    if (!filled_event_.wait_for(tick_ms)) {
      if (const run_status result = tick(); result != run_status::ok) return result;
    }
  }
}

void piece_ring::release(size_t n) {
  released_.store(n + 1);
  free_event_.set();
}

void piece_ring::stop() {
  stopped_.store(true);
  free_event_.set();
}
