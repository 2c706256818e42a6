// Console output. Every byte the program prints goes through print(), which
// formats like printf, or print_text(), and reaches platform::console_write
// (or the sink a test installs). Text passed for "%s" is already in the console
// code page; wide paths go through print_with_path.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

using ConsoleSink = void (*)(std::string_view bytes);
// The code page the console shows text in: the system's, or UTF-8 with /uo.
// The entry point sets it before anything is printed.
void set_console_code_page(uint32_t code_page);
uint32_t console_code_page();
// Replaces the console (tests); nullptr restores it.
void set_console_sink(ConsoleSink sink);

// GCC checks the C99 formats even where MinGW's printf would be the Microsoft
// one; clang knows only the plain printf archetype.
#ifdef __clang__
#define TRELKA_PRINTF_FORMAT printf
#else
#define TRELKA_PRINTF_FORMAT gnu_printf
#endif
void print(const char* format, ...) __attribute__((format(TRELKA_PRINTF_FORMAT, 1, 2)));
void console_flush();
// Bytes as they are.
void print_text(std::string_view bytes);
// Appends to out what print would print.
void format_text(std::string& out, const char* format, va_list args);
// Prints format, whose only placeholder is "%s", with path in the console
// code page ("cannot encode" when it has no form there).
void print_with_path(const char* format, std::u16string_view path);
// "\n" and the system's message for the last error; nothing when the system
// has none.
void print_system_error();
// What print_system_error prints.
std::string system_error_text();
// The 16 bytes as 32 upper-case hexadecimal digits.
void print_hex16(const uint8_t* bytes);
