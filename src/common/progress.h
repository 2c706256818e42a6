// The progress line of long operations ("%3d%%\r", rewritten in place) and
// the keys that pause (p), resume (r) and cancel (c) them. Only the main
// thread calls these. Callers show progress at most once per 1024 ms.
#pragma once

#include <string>
#include <string_view>

// Opens or rewrites the progress line: "%3d%% : title\r". The title is in
// the console code page.
void progress_start(int percent, std::string_view title);
// Handles the keys, then rewrites the percentage when it changed.
// 0, or -2 when the user cancelled.
int progress_update(int percent);
// A progress line titled with the file name of path; 0, or -2 on cancel.
int progress_file(int percent, std::u16string_view path);
// Closes an open progress line.
void progress_end();
// The keys without a progress line; 0, or 2 when the user cancelled.
int check_keys();
// The last component of path, cut with "..." to fit width columns (a
// character from U+0080 on takes two).
void short_name(std::u16string_view path, int width, std::u16string& out);
