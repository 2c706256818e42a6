#include <string>

#include "cli/input_gathering.h"
#include "cli/input_names.h"
#include "cli/input_paths.h"
#include "common/console.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "common/text.h"
#include "platform/platform.h"

namespace {

// Full-path limit of a list line, and the longest relative line.
constexpr int kListPathLimit = 1016;
constexpr size_t kListRelativeLimit = 1015;

// Reads the list in pieces the way a C line reader with a 3072-byte buffer
// does: a piece ends after a line feed or after kListLineBytes bytes.
class LineReader {
 public:
  explicit LineReader(platform::File& file) : file_(file) {}

  bool next(std::string& piece) {
    piece.clear();
    while (piece.size() < kListLineBytes) {
      if (pos_ == filled_ && !refill()) return !piece.empty();
      const char c = buffer_[pos_++];
      piece += c;
      if (c == '\n') break;
    }
    return true;
  }

 private:
  bool refill() {
    size_t got = 0;
    if (!file_.read(buffer_, sizeof buffer_, got) || got == 0) return false;
    pos_ = 0;
    filled_ = got;
    return true;
  }

  platform::File& file_;
  char buffer_[65536];
  size_t pos_ = 0;
  size_t filled_ = 0;
};

// The name of a list line relative to base_dir; an error after the message.
run_status relative_name(create_plan& plan, const std::u16string& line, std::u16string& relative) {
  std::u16string full;
  if (input_path_in_base(plan, line, kListPathLimit, kListRelativeLimit, full) != run_status::ok)
    return run_status::error;
  relative = full.substr(plan.run->base_dir.size());
  // A list names files and folders in the base, never the base itself.
  if (relative.empty()) {
    print_with_path("out of base-directory, %s\n", line);
    return run_status::error;
  }
  return run_status::ok;
}

run_status add_list_entry(create_plan& plan, NameIndex& known, const std::u16string& line) {
  std::u16string relative;
  if (relative_name(plan, line, relative) != run_status::ok) return run_status::error;
  platform::FileInfo info;
  if (!platform::file_info(plan.run->base_dir + relative, info)) {
    print_system_error();
    print_with_path("input file is not found, %s\n", relative);
    return run_status::error;
  }
  // The folder form first, so that "sub" and "sub/" count as one name.
  if (info.is_directory && !is_separator(relative.back())) relative += platform::kSeparator;
  if (known.contains(relative)) return run_status::ok;
  if (info.is_directory) {
    plan.split_size = 0;
  } else {
    plan.total_size += info.size;
    if (relative.find(platform::kSeparator) != std::u16string::npos) plan.split_size = 0;
  }
  return add_input_name(plan, known, relative);
}

}  // namespace

run_status read_file_list(create_plan& plan, NameIndex& known, std::u16string_view list_path,
                          uint32_t code_page) {
  platform::File file;
  if (!file.open(list_path, platform::OpenMode::read)) {
    print_with_path("cannot open file-list, %s\n", list_path);
    return run_status::error;
  }
  LineReader reader(file);
  std::string piece;
  std::u16string line;
  while (reader.next(piece)) {
    // The text ends at the first line end, or at a zero byte as in C text.
    const size_t end = piece.find_first_of(std::string_view("\r\n\0", 3));
    if (end != std::string::npos) piece.resize(end);
    if (piece.empty()) continue;
    if (!platform::from_code_page(piece, code_page, line) || line.size() >= kWideNameChars) {
      print("MultiByteToWideChar, %s\n", piece.c_str());
      return run_status::error;
    }
    if (add_list_entry(plan, known, line) != run_status::ok) return run_status::error;
  }
  return run_status::ok;
}
