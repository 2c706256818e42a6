// Profile (INI) files: "[section]" lines, each followed by "key=value"
// lines, with CR LF line ends. Section and key names ignore ASCII case, as
// Windows compares them. Windows reads and writes them with its profile API;
// Linux with ProfileText, which reads what the API writes and writes what
// it reads, so the same files serve both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// The contents of a profile file in memory.
class ProfileText {
 public:
  // Takes the bytes of a file: UTF-16LE after its byte-order mark, else
  // UTF-8 (a byte-order mark skipped, invalid bytes read as U+FFFD). Lines
  // end in CR LF, LF or CR; names and values lose surrounding blanks; lines
  // starting with ';' are comments. A section or key that appears twice is
  // found at its first place, as Windows finds it.
  void parse(std::string_view bytes);
  // The file's bytes: UTF-8 without a byte-order mark, CR LF line ends.
  std::string bytes() const;

  // The value, or nullptr when section or key is absent.
  const std::u16string* find(std::u16string_view section, std::u16string_view key) const;
  void set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void remove(std::u16string_view section, std::u16string_view key);
  void clear();

 private:
  struct Entry {
    std::u16string key;
    std::u16string value;
    bool removed = false;
  };
  struct Section {
    std::u16string name;
    std::vector<Entry> entries;
    std::unordered_map<std::u16string, size_t> index;  // folded key -> first entry
  };
  Section* section(std::u16string_view name);
  const Section* section(std::u16string_view name) const;
  void add(Section& section, std::u16string_view key, std::u16string_view value);

  std::vector<Section> sections_;
  std::unordered_map<std::u16string, size_t> index_;  // folded name -> first section
};

// One profile file on disk. Windows passes every call to the profile API,
// which writes each change through at once; Linux keeps the file in memory
// from open to save and writes it whole then.
class ProfileFile {
 public:
  ProfileFile();
  ~ProfileFile();
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  // Takes the file at path; a missing file is an empty one. false when it
  // exists but cannot be read (Linux; also when it is unreasonably large).
  bool open(std::u16string_view path);
  // At most limit characters of the value; empty when absent.
  std::u16string get(std::u16string_view section, std::u16string_view key, size_t limit) const;
  // The value read as a decimal number (GetPrivateProfileIntW); 0 when
  // absent or not a number.
  uint32_t get_number(std::u16string_view section, std::u16string_view key) const;
  bool set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool remove(std::u16string_view section, std::u16string_view key);
  // Makes every change so far reach the file. Linux writes a temporary file
  // beside it, flushes it and renames it over the old one, so the file is
  // always whole; it writes even an empty file, so that one then exists.
  bool save();
  // Deletes the file and forgets what it held.
  bool remove_file();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
