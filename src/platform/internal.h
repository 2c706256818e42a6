// Helpers shared by the files of the platform layer; not part of its interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <time.h>
#endif

namespace platform {
class File;
}

namespace platform::detail {

// Tells the read hook of the tests about a read.
void note_read(File& file, size_t count);

// 1970-01-01 00:00 UTC in 100 ns units since 1601.
inline constexpr int64_t kFiletime1970 = 116444736000000000;

// Records code as the calling thread's last error and returns false.
bool fail(int code);
// Records the system's current error (errno / GetLastError) and returns false.
bool fail_system();
// Records an errno value, as the thread functions return them, in the
// system's own terms and returns false.
bool fail_errno(int code);

// Decodes UTF-8. Strict mode fails on any invalid sequence; lenient mode turns
// each invalid byte into U+FFFD and always succeeds.
bool decode_utf8(std::string_view in, std::u16string& out, bool lenient);

// A profile value as GetPrivateProfileIntW reads it: leading decimal digits
// after blanks; 0 when there are none or a minus sign comes first; the
// largest 32-bit value when they overflow it.
uint32_t profile_number(std::u16string_view value);

// Writes all bytes to standard output, unbuffered.
void write_stdout(std::string_view bytes);

#ifdef _WIN32
// A path for the W functions; fails on an embedded NUL.
bool wide_path(std::u16string_view path, std::wstring& out);
#else
// A path in UTF-8 for the system calls; fails on an embedded NUL or on text
// that has no UTF-8 form.
bool native_path(std::u16string_view path, std::string& out);
// 100 ns units since 1601 from a time since 1970.
uint64_t filetime(const timespec& time);
// rename that fails when the target exists.
bool rename_no_replace(const std::string& from, const std::string& to);
#endif

}  // namespace platform::detail
