// Standard output, single keys from the terminal and the cancel signals on Linux.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<bool> cancel_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// The terminal's own mode while keys are read; restored from the signal
// handler too, so both are plain data that a handler may touch.
struct termios saved_mode;
volatile sig_atomic_t keys_active = 0;
bool restore_registered = false;

void restore_terminal() {
  if (keys_active) {
    keys_active = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  }
}

void on_cancel_signal(int) {
  const int saved_errno = errno;
  cancel_flag.store(true);
  restore_terminal();
  errno = saved_errno;
}

}  // namespace

namespace detail {

void write_stdout(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report it
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace detail

void key_input_begin() {
  if (keys_active || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  struct termios raw = saved_mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  keys_active = 1;
  if (!restore_registered) {
    std::atexit(restore_terminal);
    restore_registered = true;
  }
}

void key_input_end() { restore_terminal(); }

bool key_waiting() {
  if (!keys_active) return false;
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int key_read() {
  if (!keys_active) return -1;
  console_flush();
  for (;;) {
    // poll, unlike read, is never restarted after a signal, so a cancel
    // during the wait ends it.
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, -1) < 0) {
      if (errno == EINTR && !cancel_flag.load()) continue;
      return -1;
    }
    unsigned char key = 0;
    const ssize_t n = ::read(STDIN_FILENO, &key, 1);
    if (n == 1) return key;
    if (n < 0 && errno == EINTR && !cancel_flag.load()) continue;
    if (n < 0 && errno == EAGAIN) continue;
    // The terminal is gone: no more keys.
    restore_terminal();
    return -1;
  }
}

void install_cancel_handler() {
  struct sigaction action = {};
  action.sa_handler = on_cancel_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool cancel_requested() { return cancel_flag.load(); }

void clear_cancel_request() { cancel_flag.store(false); }

void bring_about(test_action action) {
  switch (action) {
    case test_action::none:
      return;
    case test_action::interrupt:
    case test_action::terminate:
      // A signal raised by a thread is handled on that thread before raise returns.
      raise(action == test_action::interrupt ? SIGINT : SIGTERM);
      return;
    case test_action::kill:
      raise(SIGKILL);
      return;
    case test_action::stop:
      raise(SIGSTOP);
      return;
  }
}

}  // namespace platform
