/*
 * Runs the jobs of hash_in_order and work_in_order on a crew of threads that share one atomic next
 * index and one done flag per index, while the calling thread walks the indices in order. Each
 * worker takes indices through crew_hands, marks each one done and sets a shared event. The caller
 * checks the flag of the index it waits for, calls tick between waits of up to 100 ms, and calls
 * finished once the flag is set. Any return from work_in_order destroys the crew, which sets the
 * stop flag and joins every thread before the flags are freed.
 */
#include "common/hashing_crew.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "common/console.h"
#include "platform/platform.h"

namespace {

class crew {
 public:
  crew(size_t count, const std::function<void(const crew_hands&)>& worker)
      : count_(count), worker_(worker), done_(new (std::nothrow) std::atomic<bool>[count]()) {}
  ~crew() { stop(); }
  crew(const crew&) = delete;
  crew& operator=(const crew&) = delete;

  // false when no thread could be started (or the memory is short).
  bool start(int threads) {
    if (!done_) return false;
    for (int i = 0; i < threads; ++i) {
      std::unique_ptr<platform::Thread> thread(new (std::nothrow) platform::Thread);
      // Starting stops at the first thread that cannot be made; the threads already running keep
      // working, so fewer threads than asked for still count as success.
      if (!thread || !thread->start([this] { work(); })) break;
      threads_.push_back(std::move(thread));
    }
    return !threads_.empty();
  }
  bool done(size_t i) const { return done_[i].load(); }
  // Waits up to 100 ms for some file to be finished.
  void wait_for_one(size_t i) {
    // The event is reset before the flag is read, so a finish that lands between the two still
    // sets it and the wait ends early instead of sleeping the full 100 ms.
    finished_event_.reset();
    if (!done(i)) finished_event_.wait_for(100);
  }
  void stop() {
    stopped_ = true;
    threads_.clear();   // joins
  }

 private:
  void work() {
    const crew_hands hands{[this] {
                             // next_ keeps counting past count_ as idle threads call take, but
                             // every such value, and any call after stop, is answered with count_,
                             // which ends the worker's loop.
                             const size_t i = next_++;
                             return i >= count_ || stopped_ ? count_ : i;
                           },
                           [this](size_t i) {
                             done_[i] = true;
                             finished_event_.set();
                           },
                           [this] {
                             return stopped_.load() ? run_status::cancelled : run_status::ok;
                           }};
    worker_(hands);
  }

  const size_t count_;
  // Held by reference, so the worker must outlive the crew, as it does within work_in_order.
  const std::function<void(const crew_hands&)>& worker_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopped_{false};
  platform::Event finished_event_;
  std::vector<std::unique_ptr<platform::Thread>> threads_;
};

}  // namespace

run_status hash_in_order(
    size_t count, int threads,
    const std::function<void(size_t, const std::function<run_status()>&)>& job,
    const std::function<run_status(size_t)>& finished,
    const std::function<run_status(size_t)>& tick) {
  const auto worker = [&](const crew_hands& hands) {
    // Each taken index is finished after its job returns, as crew_hands requires.
    for (size_t i; (i = hands.take()) < count;) {
      job(i, hands.stop);
      hands.finish(i);
    }
  };
  return work_in_order(count, threads, worker, finished, tick);
}

run_status work_in_order(size_t count, int threads,
                         const std::function<void(const crew_hands&)>& worker,
                         const std::function<run_status(size_t)>& finished,
                         const std::function<run_status(size_t)>& tick) {
  if (count == 0) return run_status::ok;
  crew hashing(count, worker);
  try {
    // Never more threads than indices and at least one: count 3 with threads 8 starts 3, and
    // threads 0 starts 1.
    if (!hashing.start(static_cast<int>(std::min<size_t>(count, static_cast<size_t>(std::max(threads, 1)))))) {
      print_system_error();
      print("error, sub-thread\n");
      return run_status::error;
    }
  } catch (const std::bad_alloc&) {
    print("error, sub-thread\n");
    return run_status::error;
  }
  // finished runs strictly in index order, so a later file done first waits until every earlier
  // one has been handed over.
  for (size_t i = 0; i < count; ++i) {
    while (!hashing.done(i)) {
      if (const run_status result = tick(i); result != run_status::ok) return result;
      hashing.wait_for_one(i);
    }
    if (const run_status result = finished(i); result != run_status::ok) return result;
  }
  return run_status::ok;
}
