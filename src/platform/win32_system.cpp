// Errors, text, command line, system information and clocks on Windows.
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <climits>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

// The last failure code of the calling thread, written by fail and set_last_error and read by
// last_error; each thread sees only its own.
thread_local int error_code = 0;

// Reinterprets the UTF-16 text as wchar_t, which is 16 bits on Windows. The result is not
// NUL-terminated, so every caller here passes the length as well.
const wchar_t* wide(std::u16string_view text) {
  return reinterpret_cast<const wchar_t*>(text.data());
}

// Releases what FormatMessage and CommandLineToArgvW allocate.
struct LocalMemory {
  void* memory = nullptr;
  ~LocalMemory() { LocalFree(memory); }
};

}  // namespace

namespace detail {

// Records code for last_error and returns false, so callers can write return detail::fail(...) or
// put it after ||.
bool fail(int code) {
  error_code = code;
  return false;
}

bool fail_system() { return fail(static_cast<int>(GetLastError())); }

// Maps C errno values onto Windows codes so that error_kind and error_text treat them alike; any
// value not listed becomes ERROR_INVALID_PARAMETER.
bool fail_errno(int code) {
  switch (code) {
    case EAGAIN:
    case ENOMEM: return fail(ERROR_NOT_ENOUGH_MEMORY);
    case EBUSY: return fail(ERROR_BUSY);
    default: return fail(ERROR_INVALID_PARAMETER);
  }
}

bool wide_path(std::u16string_view path, std::wstring& out) {
  // The system functions stop at a NUL and would see a shorter path than the one given, so such
  // paths fail as invalid names.
  if (path.find(u'\0') != std::u16string_view::npos) return fail(ERROR_INVALID_NAME);
  out.assign(path.begin(), path.end());
  return true;
}

}  // namespace detail

int last_error() { return error_code; }

void set_last_error(int code) { error_code = code; }

// Both existence codes share one kind, and so do both missing-path codes; every other code, 0
// included, is other.
ErrorKind error_kind(int code) {
  switch (code) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return ErrorKind::exists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrorKind::not_found;
    case ERROR_CANCELLED: return ErrorKind::aborted;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION: return ErrorKind::in_use;
    default: return ErrorKind::other;
  }
}

std::string error_text(int code, bool utf8) {
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  LocalMemory text;
  std::string out;
  if (utf8) {
    // With ALLOCATE_BUFFER the system stores its own buffer's address in text.memory, which
    // LocalMemory frees on every return. n counts the characters without the NUL; a failed lookup
    // or conversion gives an empty string.
    const DWORD n = FormatMessageW(kFlags, nullptr, static_cast<DWORD>(code), 0,
                                   reinterpret_cast<LPWSTR>(&text.memory), 0, nullptr);
    if (n == 0 || !utf16_to_utf8(std::u16string_view(static_cast<char16_t*>(text.memory), n), out)) {
      return {};
    }
  } else {
    const DWORD n = FormatMessageA(kFlags, nullptr, static_cast<DWORD>(code), 0,
                                   reinterpret_cast<LPSTR>(&text.memory), 0, nullptr);
    // This branch leaves the text in the system's ANSI code page, unconverted.
    if (n != 0) out.assign(static_cast<char*>(text.memory), n);
  }
  return out;
}

bool to_code_page(std::u16string_view in, uint32_t code_page, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  // The conversion functions take int lengths, so longer input fails here instead of being cut
  // short by the cast.
  if (in.size() > INT_MAX) return detail::fail(ERROR_INVALID_PARAMETER);
  const int length = static_cast<int>(in.size());
  // No look-alikes in pages that cannot show a character; some pages refuse
  // the flag, and those convert without it.
  DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  // A call with no output buffer only measures; the later call converts into a string of exactly n
  // bytes, and any other count clears out and fails.
  int n = WideCharToMultiByte(code_page, flags, wide(in), length, nullptr, 0, nullptr, nullptr);
  if (n == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    n = WideCharToMultiByte(code_page, flags, wide(in), length, nullptr, 0, nullptr, nullptr);
  }
  if (n == 0) return detail::fail_system();
  out.resize(static_cast<size_t>(n));
  if (WideCharToMultiByte(code_page, flags, wide(in), length, out.data(), n, nullptr, nullptr) != n) {
    out.clear();
    return detail::fail_system();
  }
  return true;
}

bool from_code_page(std::string_view in, uint32_t code_page, std::u16string& out) {
  out.clear();
  if (in.empty()) return true;
  if (in.size() > INT_MAX) return detail::fail(ERROR_INVALID_PARAMETER);
  const int length = static_cast<int>(in.size());
  // MB_ERR_INVALID_CHARS makes bytes that are invalid in the page fail the call instead of
  // becoming replacement characters.
  const int n =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), length, nullptr, 0);
  if (n == 0) return detail::fail_system();
  out.resize(static_cast<size_t>(n));
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), length,
                          reinterpret_cast<wchar_t*>(out.data()), n) != n) {
    out.clear();
    return detail::fail_system();
  }
  return true;
}

uint32_t console_output_code_page() {
  // Without a console the OEM page is what a console would show.
  const UINT page = GetConsoleOutputCP();
  return page != 0 ? page : GetOEMCP();
}

// argc and argv are ignored. The arguments are parsed again from the UTF-16 command line, and
// element 0, the program name, is skipped.
bool command_line(int, char**, std::vector<std::u16string>& args) {
  args.clear();
  int count = 0;
  LocalMemory list;
  list.memory = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list.memory == nullptr) return detail::fail_system();
  wchar_t** argv = static_cast<wchar_t**>(list.memory);
  for (int i = 1; i < count; ++i) {
    args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  }
  return true;
}

void* allocate_pages(size_t bytes) {
  void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // A null result leaves the reason in last_error for the caller, who checks the pointer.
  if (memory == nullptr) detail::fail_system();
  return memory;
}

void free_pages(void* memory, size_t) {
  // MEM_RELEASE with size 0 frees the whole region that allocate_pages reserved, so the size is
  // not needed.
  if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

int processor_count() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // Never reports fewer than one processor.
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

uint32_t process_id() { return GetCurrentProcessId(); }

bool available_memory(uint64_t& bytes) {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return detail::fail_system();
  bytes = status.ullAvailPhys;
  return true;
}

ProcessState process_state(uint32_t id, uint64_t& started) {
  started = 0;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  if (process == nullptr) {
    // No process with that id gives ERROR_INVALID_PARAMETER; other failures, such as denied
    // access, leave the state unknown.
    return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::gone : ProcessState::unknown;
  }
  // A process that ended stays known while someone holds a handle to it.
  ProcessState state = ProcessState::unknown;
  FILETIME creation, exit, kernel, user;
  // A zero wait tests without blocking: a signalled handle means the process has ended.
  const DWORD waited = WaitForSingleObject(process, 0);
  if (waited == WAIT_OBJECT_0) {
    state = ProcessState::gone;
  } else if (waited == WAIT_TIMEOUT && GetProcessTimes(process, &creation, &exit, &kernel, &user)) {
    state = ProcessState::running;
    // The creation FILETIME, in 100 ns units since 1601, joined into one 64-bit value.
    started = (static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
  }
  CloseHandle(process);
  return state;
}

// GetTickCount wraps to zero after about 49.7 days, and differences taken by unsigned subtraction
// stay right across the wrap.
uint32_t tick_count() { return GetTickCount(); }

uint64_t system_time() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // Uses the same 100 ns FILETIME units as the start time from process_state.
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace platform
