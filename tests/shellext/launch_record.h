// Reading what the stand-in Verdanix.exe recorded about its launches.
#pragma once

#include <string>
#include <vector>

struct launch_record {
  std::wstring command_line;
  bool list_given = false;  // the command line named a list file
  bool list_read = false;   // and the front end could read it
  std::string list;         // its bytes at launch time
};

// Waits (up to a minute) until `count` launches are recorded in `folder` and
// each of those processes has ended; returns the records found by then.
std::vector<launch_record> wait_for_launches(const std::wstring& folder, std::size_t count);

// The command line without the program name that ShellExecute puts first.
std::wstring parameters_of(const std::wstring& command_line);

// The arguments that the usual parsing finds in `parameters`.
std::vector<std::wstring> split_arguments(const std::wstring& parameters);
