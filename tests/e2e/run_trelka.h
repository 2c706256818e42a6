// Starts the built trelka through the system's shell and collects what it
// printed and its exit code.
#pragma once

#include <filesystem>
#include <string>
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
#ifndef _WIN32
// Runs trelka with arguments written for the shell, for bytes that are no
// UTF-8 text.
RunResult run_trelka_shell(const std::filesystem::path& dir, const std::string& shell_words);
// Runs trelka like run_trelka and sends it the signal (a name such as TERM
// or INT) once its output holds the text (or after 30 s without it).
RunResult run_trelka_signalled(const std::filesystem::path& dir,
                               const std::vector<std::u16string>& args, std::string_view text,
                               std::string_view signal);
// The same, sending the signal after the given time.
RunResult run_trelka_signalled_after(const std::filesystem::path& dir,
                                     const std::vector<std::u16string>& args, int milliseconds,
                                     std::string_view signal);
#endif
// UTF-8 of wide text, for comparing with /uo output.
std::string utf8(std::u16string_view text);
// The output without its progress lines: text rewritten in place (ending
// in a carriage return) goes, and so does what closed it, a line end after
// "100%" or a "100%" line. Whether progress shows depends on the clock.
std::string without_progress(std::string_view output);
