// Threads and manual-reset events, the same on every system. Threads use the
// POSIX thread interface (winpthreads under MinGW) because std::thread cannot
// set the stack size.
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Each thread gets a 4 MiB stack.
constexpr size_t kStackSize = 4u << 20;

// Runs on the new thread. body points at State::body, which stays in place until join has
// returned.
void* run_body(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

struct Thread::State {
  std::function<void()> body;
  pthread_t id{};
  bool started = false;
};

Thread::Thread() : state_(std::make_unique<State>()) {}

// Destroying a started Thread blocks until its body returns.
Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> body) {
  // A second start fails with EBUSY until join. After a join the same Thread can start again.
  if (state_->started) return detail::fail_errno(EBUSY);
  state_->body = std::move(body);
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attr, kStackSize);
    if (rc == 0) rc = pthread_create(&state_->id, &attr, run_body, &state_->body);
    pthread_attr_destroy(&attr);
  }
  // When the thread could not be created, the body is dropped, so nothing it captured is kept
  // alive.
  if (rc != 0) {
    state_->body = nullptr;
    return detail::fail_errno(rc);
  }
  state_->started = true;
  return true;
}

void Thread::join() {
  if (!state_->started) return;
  // The body is released only after the thread has finished, because the thread runs it in place.
  pthread_join(state_->id, nullptr);
  state_->started = false;
  state_->body = nullptr;
}

bool Thread::running() const { return state_->started; }

struct Event::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
};

Event::Event() : state_(std::make_unique<State>()) {}

Event::~Event() = default;

// The flag is set under the lock, and every waiter is woken after the lock is released. The event
// stays signalled until reset, so later waits return at once.
void Event::set() {
  {
    std::lock_guard lock(state_->mutex);
    state_->signalled = true;
  }
  state_->changed.notify_all();
}

void Event::reset() {
  std::lock_guard lock(state_->mutex);
  state_->signalled = false;
}

void Event::wait() {
  std::unique_lock lock(state_->mutex);
  // The predicate makes the wait return at once when the event is already set, and ignores
  // spurious wakeups.
  state_->changed.wait(lock, [this] { return state_->signalled; });
}

// True when the event was set before the wait or during it; false when the time ran out first.
bool Event::wait_for(uint32_t milliseconds) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return state_->signalled; });
}

}  // namespace platform
