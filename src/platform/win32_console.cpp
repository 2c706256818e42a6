// Standard output, single keys from the console and Ctrl-C on Windows.
#include <windows.h>
#include <conio.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<bool> cancel_flag{false};

BOOL WINAPI on_console_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  cancel_flag.store(true);
  return TRUE;
}

}  // namespace

namespace detail {

void write_stdout(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(out, bytes.data(), want, &n, nullptr) || n == 0) return;  // nowhere to report it
    bytes.remove_prefix(n);
  }
}

}  // namespace detail

// The console delivers single keys without echo by itself.
void key_input_begin() {}

void key_input_end() {}

bool key_waiting() { return _kbhit() != 0; }

int key_read() {
  console_flush();
  // Ctrl-C reaches the control handler, not the key queue, so the wait
  // looks at the cancel flag between polls.
  while (!cancel_flag.load()) {
    if (_kbhit()) return _getwch();
    Sleep(50);
  }
  return -1;
}

void install_cancel_handler() { SetConsoleCtrlHandler(on_console_control, TRUE); }

bool cancel_requested() { return cancel_flag.load(); }

void clear_cancel_request() { cancel_flag.store(false); }

namespace {

// An event of the test hooks, named for this process.
HANDLE test_event(const wchar_t* name) {
  const std::wstring full = name + std::to_wstring(GetCurrentProcessId());
  return CreateEventW(nullptr, TRUE, FALSE, full.c_str());
}

}  // namespace

void bring_about(test_action action) {
  switch (action) {
    case test_action::none:
      return;
    case test_action::interrupt:
    case test_action::terminate:
      // The control handler runs on a thread of its own: wait until it has
      // seen the event. Without a console there is no event to send.
      if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) on_console_control(CTRL_C_EVENT);
      for (int i = 0; i < 6000 && !cancel_flag.load(); ++i) Sleep(10);
      return;
    case test_action::kill:
      TerminateProcess(GetCurrentProcess(), 1);
      return;
    case test_action::stop: {
      const HANDLE stopped = test_event(L"trelka-test-stopped-");
      const HANDLE go = test_event(L"trelka-test-go-");
      if (stopped != nullptr && go != nullptr) {
        SetEvent(stopped);
        WaitForSingleObject(go, INFINITE);
      }
      if (stopped != nullptr) CloseHandle(stopped);
      if (go != nullptr) CloseHandle(go);
      return;
    }
  }
}

}  // namespace platform
