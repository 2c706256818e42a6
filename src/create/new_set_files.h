// The files create writes, the index file and the recovery files, each
// under a temporary name of the run until the whole set is written; then
// each is flushed and moved into place. A file under a name of the set is
// so never half-written, and a set that fails or is cancelled leaves the
// files it would have replaced as they were. What was not put in place
// when the object goes is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/run_status.h"
#include "create/create_plan.h"
#include "platform/platform.h"
#include "set/set_lock.h"

class new_set_files {
 public:
  // The names follow the plan and its options.
  explicit new_set_files(const create_plan& plan);
  ~new_set_files();
  new_set_files(const new_set_files&) = delete;
  new_set_files& operator=(const new_set_files&) = delete;

  // Before anything is hashed: checks that every file the set will replace
  // could be written, makes the run's first file, which tells any other
  // writer of the set that this run is at work, and takes the set's lock.
  // An error after the message.
  run_status claim(set_lock& lock);

  // The index file, open (unless there is none).
  platform::File& index() { return files_[paths_.size() - 1]; }
  // Recovery file i under its temporary name, open and locked; null after
  // the message.
  platform::File* make_recovery_file(int32_t i);
  // The recovery files in order, for the encoder.
  platform::File* recovery_files() { return files_.get(); }
  // The name recovery file i will have, for messages.
  const std::u16string& recovery_path(int32_t i) const { return paths_[size_t(i)]; }

  // Flushes every file and moves it into place. An error after the message
  // (what was moved into place is then removed too).
  run_status install(set_lock& lock);

 private:
  bool make(size_t i);

  const std::u16string recovery_path_;  // the index file's
  std::u16string token_;
  bool has_index_;
  // The final names: the recovery files in order, then the index file.
  std::vector<std::u16string> paths_;
  std::unique_ptr<platform::File[]> files_;
  std::vector<bool> made_;
  size_t installed_ = 0;        // files moved into place, in order
  bool complete_ = false;
};
