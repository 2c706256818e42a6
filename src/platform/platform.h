// The operating-system layer. Everything above src/platform/ reaches the
// system only through this header; posix.cpp and win32.cpp implement it.
//
// Text is UTF-16 (char16_t) everywhere in the program. On Windows the W
// functions take it directly; on Linux it is converted to UTF-8 here.
// Every failing call records the system's error code for the calling thread,
// which last_error() returns and error_text() turns into the system's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

#ifdef _WIN32
inline constexpr char16_t kSeparator = u'\\';
inline constexpr bool kWindows = true;
#else
inline constexpr char16_t kSeparator = u'/';
inline constexpr bool kWindows = false;
#endif

// ---- errors ---------------------------------------------------------------

int last_error();                 // errno / GetLastError of the last failing call here
void set_last_error(int code);
// The system's message for an error code, in UTF-8 when utf8 is set, else in
// the system's narrow code page; empty when the system has no message. The
// text ends with a line end, as Windows' own messages do ("\r\n" there,
// "\n" on Linux), so that the caller's next message starts on a new line.
std::string error_text(int code, bool utf8);
// The few meanings of an error code that callers act on.
enum class ErrorKind {
  other,
  exists,      // the target of a create or rename is taken
  not_found,   // the file or a folder on its path is missing
  aborted,     // the system or the user called the operation off
  in_use,      // another holder has the lock (or, on Windows, the file) asked for
};
ErrorKind error_kind(int code);

// ---- text -----------------------------------------------------------------

// Strict conversions: false on invalid input (unpaired surrogates, broken UTF-8).
bool utf8_to_utf16(std::string_view in, std::u16string& out);
bool utf16_to_utf8(std::u16string_view in, std::string& out);
// Wide text to the console code page. Code pages other than 65001 convert
// without best fit: a character the page cannot show becomes its default
// character, never a look-alike. false when the system refuses the text.
// Linux treats every page as UTF-8 (strict).
bool to_code_page(std::u16string_view in, uint32_t code_page, std::string& out);
// Bytes in the given narrow code page (0 = the system's ANSI page,
// kCodePageOem = its OEM page) to wide text; false on bytes that are invalid
// in that page. Linux treats every page as UTF-8 (strict).
bool from_code_page(std::string_view in, uint32_t code_page, std::u16string& out);
inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kCodePageOem = 1;   // CP_OEMCP
uint32_t console_output_code_page();          // Linux: 65001

// The program's arguments as wide strings, without the program name.
// Linux: an argument that is not valid UTF-8 makes this return false.
bool command_line(int argc, char** argv, std::vector<std::u16string>& args);

// ---- files ----------------------------------------------------------------

// Only regular files open: a folder, device or pipe fails without being
// opened, so that a named pipe never blocks the caller. On Windows the
// reading mode lets others read and write, the writing modes let others only
// read, so a second writer fails to open. Linux has no such sharing rules:
// try_lock is the portable way to keep a second holder out.
enum class OpenMode {
  read,           // existing file, read only
  read_write,     // existing file, read and write
  create_new,     // new file, read and write, fails when it exists
  create_always,  // new or truncated file, read and write
  open_always,    // existing or new file, read and write, not truncated
  temporary,      // new file deleted by the system when closed, fails when it
                  // exists (Linux: unlinked at once)
  open_private,   // existing or new file, read and write, not truncated; never
                  // opened through a symbolic link, and a new file is for its
                  // owner only (Linux: mode 0600)
  create_movable, // new file, read and write, fails when it exists; it can be
                  // renamed while open (Windows: delete sharing), so that it is
                  // moved into place with its lock still held
  hold,           // existing file, read only, opened to hold a lock on it:
                  // others may still read, write, rename and delete it
                  // (Windows: every sharing)
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool open(std::u16string_view path, OpenMode mode);
  // A new file without a name in folder, read and write, gone when closed
  // unless link_as names it (Linux: O_TMPFILE). false where the system or
  // its file system makes no such files (Windows: always).
  bool open_unnamed(std::u16string_view folder);
  // Gives a file that open_unnamed made the name path; fails when path is
  // taken, never replacing what is there.
  bool link_as(std::u16string_view path);
  void close();
  bool is_open() const;

  bool seek(int64_t offset);                       // from the beginning
  bool tell(int64_t& offset);
  // Reads up to count bytes at the current position; got < count only at the end.
  bool read(void* buffer, size_t count, size_t& got);
  // Writes all count bytes or fails (a full disk is a failure, never a short write).
  bool write(const void* buffer, size_t count);
  bool size(int64_t& bytes);
  bool set_size(int64_t bytes);                    // grows with zeros or truncates; position kept
  bool flush();
  // Copies up to count bytes from offset on into destination at its
  // offset inside the system, where it can (Linux: copy_file_range), without
  // moving either position. The bytes copied: fewer when this file ends or a
  // step fails, 0 where the system cannot copy between the two (Windows:
  // always), and the caller copies the rest through memory.
  int64_t copy_to(int64_t offset, File& destination, int64_t destination_offset, int64_t count);
  // Starts writing the file's data to the disk without waiting, so that a
  // later flush finds less to do; only a hint (Windows: nothing).
  void start_writeback();
  // Exclusive lock without waiting, held until close; false when another
  // holder has it (error_kind in_use), or when the file system has no locks.
  // Windows locks a byte far past any data, so reads and writes through
  // other handles are not blocked by it.
  bool try_lock();
  // The same lock, waiting while another holder has it.
  bool lock();

  intptr_t native() const { return handle_; }

 private:
  intptr_t handle_ = -1;
};

// For tests: called before every read of a file with the bytes asked for,
// on the thread that reads; null removes it.
using read_hook = void (*)(File& file, size_t count);
void set_read_hook(read_hook hook);

struct FileInfo {
  bool is_directory = false;
  bool is_special = false;     // neither a file nor a folder: a device, pipe or socket (size 0)
  bool is_link = false;        // symbolic link (or reparse point); info is of the target otherwise
  bool read_only = false;
  bool system = false;         // Windows system attribute; never set on Linux
  int64_t size = 0;
  uint64_t last_write = 0;     // 100 ns units since 1601 (FILETIME)
};
// false when the path does not exist or cannot be examined (error recorded).
bool file_info(std::u16string_view path, FileInfo& info);
// The same for the folder entry itself: a symbolic link is not followed but
// reported as what it is (is_link set). A Linux link is neither a folder nor
// read-only, and its size is that of the link; Windows reports the link's own
// attributes, so a link to a folder is a folder there.
bool entry_info(std::u16string_view path, FileInfo& info);
bool set_read_only(std::u16string_view path, bool read_only);

// What the verification cache keeps to recognise an unchanged file.
struct FileIdentity {
  uint32_t volume_serial = 0;
  uint32_t index_high = 0;
  uint32_t index_low = 0;
  uint64_t creation_time = 0;    // 100 ns units since 1601
  uint64_t last_write_time = 0;
  // When the file's content or attributes last changed, in the same units;
  // unlike the last-write time it cannot be set back (Linux: the inode's
  // change time; Windows: 0, the identity is what GetFileInformationByHandle
  // gives).
  uint64_t change_time = 0;
  int64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};
bool file_identity(File& file, FileIdentity& id);
// The same for the file or folder at path, a symbolic link followed
// (Windows: opened with backup semantics, as a folder needs).
bool path_identity(std::u16string_view path, FileIdentity& id);
// The verification cache's clock: seconds since 1970-01-01 UTC, kept to
// their low 32 bits, of a time in 100 ns units since 1601.
uint32_t unix_time32(uint64_t filetime);
// Sets the last-write time (100 ns units since 1601) of the file at path.
bool set_last_write_time(std::u16string_view path, uint64_t time);

struct DirEntry {
  std::u16string name;
  bool is_directory = false;
  bool is_link = false;
  int64_t size = 0;
};
// Lists the entries of folder dir (with or without a trailing separator) whose
// names match pattern ('*' and '?', ASCII case ignored, as on Windows), in the
// order the system returns them, "." and ".." left out; entries and skipped
// are replaced. A Linux name that is not valid UTF-8 is left out and its raw
// bytes are added to skipped when they match the pattern (invalid bytes taken
// as U+FFFD). Linux also leaves out what is neither a file nor a folder
// (devices, pipes, sockets, links to nothing). A link reports its target's
// kind and size. false when the folder cannot be read or one of its entries
// cannot be examined (error recorded); an empty result is true.
bool list_directory(std::u16string_view dir, std::u16string_view pattern,
                    std::vector<DirEntry>& entries, std::vector<std::string>* skipped = nullptr);
// The matching rule used by list_directory. As on Windows, a pattern ending
// in ".*" also matches names without a dot ("*.*" matches every name).
bool wildcard_match(std::u16string_view pattern, std::u16string_view name);

bool make_directory(std::u16string_view path);
bool remove_directory(std::u16string_view path);
bool delete_file(std::u16string_view path);
// Deletes a file unless another holder has it open under a lock: Linux
// takes the file's try_lock for the moment of the unlink; on Windows a file
// opened without delete sharing (every File mode but temporary) cannot be
// deleted anyway. A symbolic link is deleted, never what it leads to.
bool delete_unlocked_file(std::u16string_view path);
// Fails when to exists (error_kind exists).
bool move_file(std::u16string_view from, std::u16string_view to);
// Renames from to to, replacing a file (or link) that holds the name; a
// folder there is not replaced.
bool move_file_over(std::u16string_view from, std::u16string_view to);
// Puts replacement in place of target; with a backup name the old target is
// kept under it (Linux: rename target to backup, then replacement to target,
// undoing the first rename when the second fails). A target that is a link is
// replaced as a folder entry; what it leads to is left alone. The replacement
// takes the target's access rights (Linux: the permission bits of a regular
// file), as ReplaceFileW gives it the target's security. Linux refuses a
// backup name that is taken instead of overwriting it. between, when given,
// is called once the old target went to the backup name, before the
// replacement takes its place (Linux only: Windows does both at once), for
// tests that stop a run there.
bool replace_file(std::u16string_view target, std::u16string_view replacement,
                  std::u16string_view backup, void (*between)() = nullptr);
// Writes the data of the file at path through to the disk.
bool flush_file(std::u16string_view path);
// Writes the folder that holds path through to the disk, so that a rename
// into it survives a power cut (Linux: fsync of the folder; Windows: nothing
// to do, the file system journals its folders).
bool flush_folder_of(std::u16string_view path);
// Sends a file to the recycle bin (Linux: the freedesktop.org trash).
bool send_to_trash(std::u16string_view path);

// The system's full path of path: relative paths against the current folder,
// "." and ".." resolved by text, no symlinks followed, no long-path prefix.
bool resolve_full_path(std::u16string_view path, std::u16string& full);
bool executable_path(std::u16string& path);
// Folder for program data that outlives a run (Linux: $XDG_CACHE_HOME/trelka/,
// Windows: the executable's folder); ends with a separator.
bool program_data_dir(std::u16string& dir);

// ---- processes ----------------------------------------------------------------

enum class ProcessState { running, gone, unknown };
// Whether the process with that id runs now and, when it does, when it
// started in the system's own units (Linux: clock ticks after boot; Windows:
// 100 ns units since 1601). A process that ended and waits for its parent
// to notice is gone; one the system hides, keeps from this user or does not
// tell the start of is unknown.
ProcessState process_state(uint32_t id, uint64_t& started);

// ---- threads and events ----------------------------------------------------

// Threads run with a 4 MiB stack: the coding routines keep large scratch
// arrays on the stack.
class Thread {
 public:
  Thread();
  ~Thread();                                      // joins
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  bool start(std::function<void()> body);   // false when already running or refused
  void join();
  bool running() const;                      // started and not yet joined

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Manual-reset event: stays set until reset.
class Event {
 public:
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void set();
  void reset();
  void wait();
  bool wait_for(uint32_t milliseconds);   // true when set

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ---- memory ------------------------------------------------------------------

// Large, page-aligned, zero-filled memory; on Linux in huge pages where the
// system allows, which saves most of the page faults and TLB misses of a
// large working set, and faulted in at once where the kernel can.
// Null when refused (error recorded). free_pages takes the size asked for.
void* allocate_pages(size_t bytes);
void free_pages(void* memory, size_t bytes);

// ---- system information ------------------------------------------------------

int processor_count();                     // online processors, not capped
uint32_t process_id();
bool available_memory(uint64_t& bytes);   // Linux: MemAvailable
uint32_t tick_count();                     // milliseconds, wraps
uint64_t system_time();                    // 100 ns units since 1601

// ---- console -----------------------------------------------------------------

// Raw bytes to standard output (already in the console code page). Output is
// buffered until console_flush, a full buffer, a blocking key_read or exit.
// Main thread only.
void console_write(std::string_view bytes);
void console_flush();

// Single keys without echo. Linux: only when standard input is a terminal;
// the terminal mode is restored by key_input_end, at exit and when a cancel
// signal arrives.
void key_input_begin();
void key_input_end();
bool key_waiting();
// Blocks until a key arrives; -1 when there is no input (no terminal, end of
// input) or a cancel request ended the wait.
int key_read();

// Ctrl-C and SIGTERM (Windows: the console control handler) set a flag that
// the progress code treats as the c key.
void install_cancel_handler();
bool cancel_requested();
void clear_cancel_request();

// ---- test hooks --------------------------------------------------------------

// What a test has happen to the process at a chosen step of a run.
enum class test_action { none, interrupt, terminate, kill, stop };
// interrupt and terminate: Ctrl-C (Linux: SIGINT) or SIGTERM (Windows: Ctrl-C
// too) sent to the process itself, returning once the cancel flag is set;
// kill: the process ends at once, as SIGKILL or TerminateProcess end it;
// stop: the process stops until the test lets it go on (Linux: SIGSTOP and
// SIGCONT; Windows: it sets the event "trelka-test-stopped-<pid>" and waits
// for "trelka-test-go-<pid>").
void bring_about(test_action action);

}  // namespace platform
