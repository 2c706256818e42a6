#include "create/new_set_files.h"

#include <new>

#include "common/console.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "create/recovery_layout.h"

namespace {

void report_not_created(std::u16string_view path) {
  print_system_error();
  print_with_path("cannot create file, %s\n", display_path(path));
}

}  // namespace

new_set_files::new_set_files(const create_plan& plan)
    : recovery_path_(plan.run->recovery_path),
      token_(run_token()),
      has_index_(!plan.options.no_index) {
  if (plan.recovery_count > 0) {
    const bool index_names = plan.options.index_names;
    const RecoverySpread spread = planned_spread(plan);
    const NameWidths widths = name_widths(spread, index_names);
    walk_recovery_files(spread, [&](const RecoveryFile& file) {
      std::u16string name;
      recovery_file_name(plan.run->recovery_path, index_names, widths, file, name);
      paths_.push_back(std::move(name));
    });
  }
  // The index file last, so that it is also put in place last: a set whose
  // index file is in place is complete.
  if (has_index_) paths_.push_back(recovery_path_);
  made_.assign(paths_.size(), false);
}

new_set_files::~new_set_files() {
  if (complete_ || !files_) return;
  for (size_t i = 0; i < paths_.size(); ++i) {
    files_[i].close();
    if (i < installed_) {
      platform::delete_file(paths_[i]);
    } else if (made_[i]) {
      platform::delete_file(temporary_path(paths_[i], token_));
    }
  }
}

run_status new_set_files::claim(set_lock& lock) {
  // A file of the set is replaced only where it could have been written
  // over: a read-only one stays, as it did when create wrote in place.
  for (const std::u16string& path : paths_) {
    platform::File old;
    if (!old.open(path, platform::OpenMode::read_write) &&
        platform::error_kind(platform::last_error()) != platform::ErrorKind::not_found) {
      report_not_created(path);
      return run_status::error;
    }
  }
  const size_t count = paths_.size();
  files_.reset(new (std::nothrow) platform::File[count > 0 ? count : 1]);
  if (!files_) {
    print("calloc, %d\n", static_cast<int>(count * sizeof(platform::File)));
    return run_status::error;
  }
  // The first file written: the index file, else the first recovery file.
  if (count > 0 && !make(has_index_ ? count - 1 : 0)) return run_status::error;
  return lock_recovery_set(recovery_path_, token_, lock);
}

bool new_set_files::make(size_t i) {
  const std::u16string temporary = temporary_path(paths_[i], token_);
  platform::File& file = files_[i];
  if (!file.open(temporary, platform::OpenMode::create_movable)) {
    report_not_created(paths_[i]);
    return false;
  }
  made_[i] = true;
  // Waits only for a moment: another run that found the new file may be
  // looking whether it is a killed run's leftover. A file system without
  // locks keeps no one out anyway.
  file.lock();
  if (!put_creator_mark(file)) {
    print_system_error();
    print_with_path("file_write_data, %s\n", display_path(paths_[i]));
    return false;
  }
  return true;
}

platform::File* new_set_files::make_recovery_file(int32_t i) {
  const size_t at = size_t(i);
  if (files_[at].is_open() || make(at)) return &files_[at];
  return nullptr;
}

run_status new_set_files::install(set_lock& lock) {
  for (size_t i = 0; i < paths_.size(); ++i) files_[i].start_writeback();
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (!files_[i].flush()) {
      print_system_error();
      print_with_path("file_write_data, %s\n", display_path(paths_[i]));
      return run_status::error;
    }
  }
  for (size_t i = 0; i < paths_.size(); ++i) {
    release_set_file(lock, paths_[i]);
    if (!platform::move_file_over(temporary_path(paths_[i], token_), paths_[i])) {
      report_not_created(paths_[i]);
      return run_status::error;
    }
    ++installed_;
  }
  platform::flush_folder_of(recovery_path_);
  complete_ = true;
  return run_status::ok;
}
