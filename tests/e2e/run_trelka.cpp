#include "e2e/run_trelka.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/test_support.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

std::string without_progress(std::string_view output) {
  std::string out;
  size_t line = 0;          // where the current line starts in out
  std::string rewritten;    // the progress text the current line replaced, if any
  for (const char c : output) {
    if (c == '\r') {
      rewritten = out.substr(line);
      out.resize(line);
      continue;
    }
    // Closing a progress line: "\n" after one that shows 100% (with or
    // without its title), else "100%\n".
    if (c == '\n' && !rewritten.empty() &&
        ((out.size() == line && rewritten.starts_with("100%")) || out.substr(line) == "100%")) {
      out.resize(line);
    } else {
      out += c;
      if (c != '\n') continue;
      line = out.size();
    }
    rewritten.clear();
  }
  return out;
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::filesystem::path, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::filesystem::file_status status = entry.symlink_status();
    std::string& seen = entries[std::filesystem::relative(entry.path(), root)];
    seen = std::to_string(int(status.type()));
    if (std::filesystem::is_regular_file(status)) {
      seen += ':';
      seen += read_all(entry.path());
    }
  }
  return entries;
}

std::vector<std::filesystem::path> leftovers(const std::filesystem::path& root) {
  static const std::regex own(R"(_(par|rcv)\.[0-9a-f]{1,8}-[0-9a-f]{8}(-[0-9a-f]{8})?\.(tmp|new)$)");
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (std::regex_search(entry.path().filename().string(), own)) found.push_back(entry.path());
  return found;
}

std::string utf8(std::u16string_view text) {
  std::string out;
  platform::utf16_to_utf8(text, out);
  return out;
}

#ifdef _WIN32

std::filesystem::path trelka_exe() {
  // CMake gives the host's path; wine shows the host's root as drive Z:.
  std::u16string path = std::filesystem::path(TRELKA_EXE).u16string();
  if (!path.empty() && path[0] == u'/') path.insert(0, u"Z:");
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return std::filesystem::path(path);
}

namespace {

// An argument as the program's CommandLineToArgvW reads it back: quoted, with
// the backslashes before a quote (its own or the closing one) doubled.
std::wstring quoted_argument(std::u16string_view arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == u'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    out += static_cast<wchar_t>(c);
    backslashes = 0;
  }
  out.append(2 * backslashes, L'\\');
  out += L'"';
  return out;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Starts exe with args in the folder dir, without cmd.exe between, so that
// arguments and folders reach it as they are; standard output and error go
// to the file out, standard input is empty. Null when it cannot start, with
// the system's error code in out.
HANDLE start_trelka(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                    const std::filesystem::path& exe, const std::filesystem::path& out) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const Handle output(CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, CREATE_ALWAYS, 0, nullptr));
  const Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr));
  if (!output.valid() || !input.valid()) return nullptr;
  SetEnvironmentVariableW(L"TRELKA_TEST_CLOCK", L"still");
  std::wstring command = quoted_argument(exe.u16string());
  for (const std::u16string& arg : args) command += L' ' + quoted_argument(arg);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION process = {};
  // Wine now and then refuses a start with ERROR_INTERNAL_ERROR (about one in
  // a thousand) before the program runs at all; such a start is tried again.
  for (int attempt = 0;; ++attempt) {
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                       &startup, &process)) {
      CloseHandle(process.hThread);
      return process.hProcess;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 4) {
      const std::string text = "cannot start trelka: error " + std::to_string(error) + "\n";
      DWORD written = 0;
      WriteFile(output.get(), text.data(), DWORD(text.size()), &written, nullptr);
      return nullptr;
    }
    Sleep(100);
  }
}

// The exit code once the process has ended; -1 when it cannot be had.
int exit_code(HANDLE process) {
  DWORD code = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
    return -1;
  return static_cast<int>(code);
}

// Set while a console control event has come by since the last reset.
HANDLE ctrl_c_passed() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// The test process stays when the console control event comes by.
BOOL WINAPI let_pass(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  SetEvent(ctrl_c_passed());
  return TRUE;
}

}  // namespace

RunResult run_trelka(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                     const std::filesystem::path& exe) {
  TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out.txt";
  RunResult result;
  const Handle process(start_trelka(dir, args, exe, out));
  if (process.valid()) result.exit_code = exit_code(process.get());
  result.output = read_all(out);
  return result;
}

TestConsole::TestConsole() {
  // The event goes to every process of a console, and tests run without
  // one: this process makes one that the runs it starts share.
  static const bool handled = SetConsoleCtrlHandler(let_pass, TRUE);
  FreeConsole();
  made_ = handled && AllocConsole();
  ResetEvent(ctrl_c_passed());
}

TestConsole::~TestConsole() {
  if (made_) FreeConsole();
}

void TestConsole::ctrl_c() { GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }

bool TestConsole::ctrl_c_seen() { return WaitForSingleObject(ctrl_c_passed(), 60000) == WAIT_OBJECT_0; }

struct TrelkaProcess::State {
  TempDir outputs;
  std::filesystem::path out = outputs.path() / "out.txt";
  HANDLE process = nullptr;
  HANDLE stopped = nullptr;
  HANDLE go = nullptr;
  bool ended = false;
  RunResult result;
};

namespace {

// An event of the test hooks, named for the process.
HANDLE hook_event(const wchar_t* name, DWORD pid) {
  const std::wstring full = name + std::to_wstring(pid);
  return CreateEventW(nullptr, TRUE, FALSE, full.c_str());
}

}  // namespace

TrelkaProcess::TrelkaProcess(const std::filesystem::path& dir,
                             const std::vector<std::u16string>& args, std::string_view hook)
    : state_(std::make_unique<State>()) {
  // A hook's Ctrl-C reaches every process of the console this one may share.
  static const bool handled = SetConsoleCtrlHandler(let_pass, TRUE);
  (void)handled;
  const std::wstring value(hook.begin(), hook.end());
  SetEnvironmentVariableW(L"TRELKA_TEST_HOOK", value.c_str());
  state_->process = start_trelka(dir, args, trelka_exe(), state_->out);
  SetEnvironmentVariableW(L"TRELKA_TEST_HOOK", nullptr);
  if (state_->process == nullptr) return;
  const DWORD pid = GetProcessId(state_->process);
  state_->stopped = hook_event(L"trelka-test-stopped-", pid);
  state_->go = hook_event(L"trelka-test-go-", pid);
}

TrelkaProcess::~TrelkaProcess() {
  if (!state_->ended && state_->process != nullptr) TerminateProcess(state_->process, 1);
  finish();
  for (HANDLE handle : {state_->process, state_->stopped, state_->go})
    if (handle != nullptr) CloseHandle(handle);
}

bool TrelkaProcess::wait_stopped() {
  if (state_->process == nullptr || state_->stopped == nullptr) return false;
  const HANDLE either[2] = {state_->stopped, state_->process};
  return WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void TrelkaProcess::go_on() {
  if (state_->go != nullptr) SetEvent(state_->go);
}

RunResult TrelkaProcess::finish() {
  if (!state_->ended) {
    state_->ended = true;
    if (state_->process != nullptr) state_->result.exit_code = exit_code(state_->process);
    state_->result.output = read_all(state_->out);
  }
  return state_->result;
}

#else

std::filesystem::path trelka_exe() { return TRELKA_EXE; }

namespace {
// Every run's progress is paced by a clock that stands still.
constexpr const char* kStillClock = "TRELKA_TEST_CLOCK=still";
}  // namespace

struct TrelkaProcess::State {
  TempDir outputs;
  std::filesystem::path out = outputs.path() / "out.txt";
  pid_t pid = -1;
  bool ended = false;
  RunResult result;
  void ended_with(int status) {
    ended = true;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = read_all(out);
  }
};

TrelkaProcess::TrelkaProcess(const std::filesystem::path& dir,
                             const std::vector<std::u16string>& args, std::string_view hook)
    : state_(std::make_unique<State>()) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  std::vector<std::string> words{trelka_exe().string()};
  for (const std::u16string& arg : args) words.push_back(utf8(arg));
  std::vector<std::string> environment{"TRELKA_TEST_HOOK=" + std::string(hook), kStillClock};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    if (!text.starts_with("TRELKA_TEST_HOOK=") && !text.starts_with("TRELKA_TEST_CLOCK="))
      environment.emplace_back(text);
  }
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> argv = pointers(words), envp = pointers(environment);
  const std::string folder = dir.string();
  const int out = open(state_->out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  state_->pid = fork();
  if (state_->pid == 0) {
    if (out < 0 || in < 0 || chdir(folder.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(out, 2) < 0)
      _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
}

TrelkaProcess::~TrelkaProcess() {
  if (!state_->ended && state_->pid > 0) {
    kill(state_->pid, SIGKILL);
    finish();
  }
}

bool TrelkaProcess::wait_stopped() {
  if (state_->ended || state_->pid <= 0) return false;
  int status = 0;
  while (waitpid(state_->pid, &status, WUNTRACED) < 0)
    if (errno != EINTR) return false;
  if (WIFSTOPPED(status)) return true;
  state_->ended_with(status);
  return false;
}

void TrelkaProcess::go_on() {
  if (!state_->ended && state_->pid > 0) kill(state_->pid, SIGCONT);
}

void TrelkaProcess::signal(int number) {
  if (!state_->ended && state_->pid > 0) kill(state_->pid, number);
}

RunResult TrelkaProcess::finish() {
  if (!state_->ended && state_->pid > 0) {
    int status = 0;
    while (waitpid(state_->pid, &status, 0) < 0)
      if (errno != EINTR) break;
    state_->ended_with(status);
  }
  return state_->result;
}


namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// The shell command that runs exe with the shell words in dir, output into
// out; with exec the shell becomes trelka, so that a signal reaches trelka.
std::string trelka_command(const std::filesystem::path& dir, const std::string& words,
                           const std::filesystem::path& exe, const std::filesystem::path& out,
                           bool exec) {
  std::string command = "cd ";
  command += quoted(dir.string());
  command += " && ";
  command += kStillClock;
  command += exec ? " exec " : " ";
  command += quoted(exe.string());
  command += words;
  command += " > ";
  command += quoted(out.string());
  command += " 2>&1 < /dev/null";
  return command;
}

std::string shell_words(const std::vector<std::u16string>& args) {
  std::string words;
  for (const std::u16string& arg : args) {
    words += ' ';
    words += quoted(utf8(arg));
  }
  return words;
}

RunResult finish(const std::string& command, const std::filesystem::path& out,
                 const std::filesystem::path& rc) {
  RunResult result;
  if (std::system(command.c_str()) == 0) result.exit_code = std::stoi(read_all(rc));
  result.output = read_all(out);
  return result;
}

}  // namespace

namespace {

RunResult run_words(const std::filesystem::path& dir, const std::string& words,
                    const std::filesystem::path& exe) {
  TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out.txt", rc = outputs.path() / "rc.txt";
  std::string command = trelka_command(dir, words, exe, out, false);
  command += "; echo $? > ";
  command += quoted(rc.string());
  return finish(command, out, rc);
}

}  // namespace

RunResult run_trelka(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                     const std::filesystem::path& exe) {
  return run_words(dir, shell_words(args), exe);
}

RunResult run_trelka_shell(const std::filesystem::path& dir, const std::string& words) {
  return run_words(dir, " " + words, trelka_exe());
}

namespace {

// Runs trelka in the background, lets wait (shell words) pass, sends the signal.
RunResult run_and_signal(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                         const std::string& wait, std::string_view signal,
                         const std::filesystem::path& out, const std::filesystem::path& rc) {
  std::string command = "(";
  command += trelka_command(dir, shell_words(args), trelka_exe(), out, true);
  command += ") & pid=$!; ";
  command += wait;
  command += "; kill -";
  command += signal;
  command += " $pid 2>/dev/null; wait $pid; echo $? > ";
  command += quoted(rc.string());
  return finish(command, out, rc);
}

}  // namespace

RunResult run_trelka_signalled_after(const std::filesystem::path& dir,
                                     const std::vector<std::u16string>& args, int milliseconds,
                                     std::string_view signal) {
  TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out.txt", rc = outputs.path() / "rc.txt";
  const std::string wait = "sleep " + std::to_string(milliseconds / 1000) + "." +
                           std::to_string(1000 + milliseconds % 1000).substr(1);
  return run_and_signal(dir, args, wait, signal, out, rc);
}

#endif

RunResult run_trelka_hooked(const std::filesystem::path& dir,
                            const std::vector<std::u16string>& args, std::string_view hook) {
  return TrelkaProcess(dir, args, hook).finish();
}
