// Errors, text, command line, system information and clocks on Linux.
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

thread_local int error_code = 0;

// strerror_r comes in a GNU and an XSI flavour; these pick the text from either.
[[maybe_unused]] const char* message_of(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* message_of(const char* result, const char*) { return result; }

// Seconds and nanoseconds since 1970 as 100 ns units since 1601.
uint64_t to_filetime(int64_t seconds, int64_t nanoseconds) {
  const int64_t t = seconds * 10000000 + nanoseconds / 100 + detail::kFiletime1970;
  return t > 0 ? static_cast<uint64_t>(t) : 0;
}

}  // namespace

namespace detail {

bool fail(int code) {
  error_code = code;
  return false;
}

bool fail_system() { return fail(errno); }

bool fail_errno(int code) { return fail(code); }

uint64_t filetime(const struct timespec& t) { return to_filetime(t.tv_sec, t.tv_nsec); }

}  // namespace detail

int last_error() { return error_code; }

void set_last_error(int code) { error_code = code; }

std::string error_text(int code, bool) {
  char buffer[256] = {};
  const char* text = message_of(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return {};
  return std::string(text) + "\n";
}

ErrorKind error_kind(int code) {
  switch (code) {
    case EEXIST: return ErrorKind::exists;
    case ENOENT: return ErrorKind::not_found;
    case ECANCELED: return ErrorKind::aborted;
    case EWOULDBLOCK: return ErrorKind::in_use;
    default: return ErrorKind::other;
  }
}

bool to_code_page(std::u16string_view in, uint32_t, std::string& out) {
  return utf16_to_utf8(in, out) || detail::fail(EILSEQ);
}

bool from_code_page(std::string_view in, uint32_t, std::u16string& out) {
  return utf8_to_utf16(in, out) || detail::fail(EILSEQ);
}

uint32_t console_output_code_page() { return kCodePageUtf8; }

bool command_line(int argc, char** argv, std::vector<std::u16string>& args) {
  args.clear();
  for (int i = 1; i < argc; ++i) {
    std::u16string arg;
    if (!utf8_to_utf16(argv[i], arg)) return detail::fail(EILSEQ);
    args.push_back(std::move(arg));
  }
  return true;
}

void* allocate_pages(size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    detail::fail(errno);
    return nullptr;
  }
#ifdef MADV_HUGEPAGE
  madvise(memory, bytes, MADV_HUGEPAGE);   // only advice: small pages work too
#endif
#ifdef MADV_POPULATE_WRITE
  // Faulting the pages in with one call instead of one trap per page: the
  // traps cost more than the clearing in a virtual machine. Kernels before
  // 5.14 refuse it, and the pages come in as they are touched.
  madvise(memory, bytes, MADV_POPULATE_WRITE);
#endif
  return memory;
}

void free_pages(void* memory, size_t bytes) {
  if (memory != nullptr) munmap(memory, bytes);
}

int processor_count() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

uint32_t process_id() { return static_cast<uint32_t>(getpid()); }

bool available_memory(uint64_t& bytes) {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    unsigned long long kib = 0;
    if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kib) == 1) {
      bytes = static_cast<uint64_t>(kib) * 1024;
      return true;
    }
  }
  return detail::fail(ENOENT);
}

ProcessState process_state(uint32_t id, uint64_t& started) {
  started = 0;
  if (id == 0 || id > uint32_t{INT32_MAX}) return ProcessState::unknown;
  // EPERM: it runs, as another user's.
  if (kill(static_cast<pid_t>(id), 0) != 0) return errno == ESRCH ? ProcessState::gone : ProcessState::unknown;
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return ProcessState::unknown;
  // The name in parentheses may hold blanks and parentheses itself; the
  // fields after it start with the state (field 3), the start time is field 22.
  const size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return ProcessState::unknown;
  std::istringstream fields(line.substr(name_end + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return ProcessState::gone;
  std::string field;
  for (int number = 4; number <= 22; ++number)
    if (!(fields >> field)) return ProcessState::unknown;
  started = std::strtoull(field.c_str(), nullptr, 10);
  return ProcessState::running;
}

uint32_t tick_count() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

uint64_t system_time() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return detail::filetime(now);
}

}  // namespace platform
