// Starts the built trelka (directly on Windows, through the shell on Linux)
// and collects what it printed and its exit code. Every run's progress is
// paced by a still clock (TRELKA_TEST_CLOCK=still), so what it prints does
// not depend on the machine's speed.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RunResult {
  int exit_code = -1;
  std::string output;   // standard output and standard error, as bytes
};

// The trelka executable this test was built with.
std::filesystem::path trelka_exe();
// Runs exe with args in the folder dir, standard input empty.
RunResult run_trelka(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                     const std::filesystem::path& exe = trelka_exe());

// A trelka run in the background whose test hook (TRELKA_TEST_HOOK, such as
// "decoding:INT" or "installing#2:STOP") acts at a named step of the run.
class TrelkaProcess {
 public:
  TrelkaProcess(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                std::string_view hook);
  ~TrelkaProcess();
  TrelkaProcess(const TrelkaProcess&) = delete;
  TrelkaProcess& operator=(const TrelkaProcess&) = delete;
  // For a STOP hook: true once the run stopped at its step, false when it
  // ended without reaching it.
  bool wait_stopped();
  // Lets a stopped run go on.
  void go_on();
#ifndef _WIN32
  // Sends the signal (such as SIGKILL) to the run.
  void signal(int number);
#endif
  // Waits for the end.
  RunResult finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// Runs trelka to its end with the test hook.
RunResult run_trelka_hooked(const std::filesystem::path& dir,
                            const std::vector<std::u16string>& args, std::string_view hook);

#ifdef _WIN32
// A console made for the runs started while it lives, shared with this
// process: Ctrl-C there, the console control event (from ctrl_c() or from a
// run's INT hook), reaches each run as it reaches a program in a console,
// and passes this process by.
class TestConsole {
 public:
  TestConsole();
  ~TestConsole();
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;
  bool made() const { return made_; }
  // Presses Ctrl-C.
  void ctrl_c();
  // Whether the event came by since the console was made (waiting for it
  // up to a minute).
  bool ctrl_c_seen();

 private:
  bool made_ = false;
};
#endif
#ifndef _WIN32
// Runs trelka with arguments written for the shell, for bytes that are no
// UTF-8 text.
RunResult run_trelka_shell(const std::filesystem::path& dir, const std::string& shell_words);
// Runs trelka like run_trelka and sends it the signal (a name such as TERM
// or INT) after the given time.
RunResult run_trelka_signalled_after(const std::filesystem::path& dir,
                                     const std::vector<std::u16string>& args, int milliseconds,
                                     std::string_view signal);
#endif
// The output without its progress lines: text rewritten in place (ending
// in a carriage return) goes, and so does what closed it, a line end after
// "100%" or a "100%" line.
std::string without_progress(std::string_view output);
// A file's bytes (empty when it cannot be read), and a file made of bytes.
std::string read_all(const std::filesystem::path& path);
void write_all(const std::filesystem::path& path, std::string_view bytes);
// Every entry of a folder tree by its path below root: its kind, and a
// file's bytes.
std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& root);
// The files of a run's own anywhere in the tree (work files and scratch
// files, made or being made): what a run must never leave behind.
std::vector<std::filesystem::path> leftovers(const std::filesystem::path& root);
// UTF-8 of wide text, for comparing with /uo output.
std::string utf8(std::u16string_view text);
