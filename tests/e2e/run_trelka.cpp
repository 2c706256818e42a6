#include "e2e/run_trelka.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "platform/platform.h"

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string utf8(std::u16string_view text) {
  std::string out;
  platform::utf16_to_utf8(text, out);
  return out;
}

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

#ifdef _WIN32

std::filesystem::path trelka_exe() {
  // CMake gives the host's path; wine shows the host's root as drive Z:.
  std::u16string path = std::filesystem::path(TRELKA_EXE).u16string();
  if (!path.empty() && path[0] == u'/') path.insert(0, u"Z:");
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return std::filesystem::path(path);
}

RunResult run_trelka(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                     const std::filesystem::path& exe) {
  TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out.txt";
  std::wstring command = L"cd /d \"" + dir.wstring() + L"\" && \"" + exe.wstring() + L"\"";
  for (const std::u16string& arg : args) command += L" \"" + std::wstring(arg.begin(), arg.end()) + L"\"";
  command += L" > \"" + out.wstring() + L"\" 2>&1 < NUL";
  RunResult result;
  result.exit_code = _wsystem(command.c_str());
  result.output = read_all(out);
  return result;
}

#else

std::filesystem::path trelka_exe() { return TRELKA_EXE; }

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
  command += exec ? " && exec " : " && ";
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

RunResult run_trelka_signalled(const std::filesystem::path& dir,
                               const std::vector<std::u16string>& args, std::string_view text,
                               std::string_view signal) {
  TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out.txt", rc = outputs.path() / "rc.txt";
  const std::string wait = "for i in $(seq 600); do grep -qF " + quoted(std::string(text)) + " " +
                           quoted(out.string()) + " && break; sleep 0.05; done";
  return run_and_signal(dir, args, wait, signal, out, rc);
}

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
