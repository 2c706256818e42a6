// What a coding run reports instead of printing: its outcome, and for a
// failure what failed with the numbers its caller's message needs. Progress
// and cancel go the other way, through a callback the caller gives.
#pragma once

#include <cstdint>
#include <functional>

enum class coding_fault : uint8_t {
  none,
  cancelled,            // the progress callback asked to stop
  field_tables,         // the field's tables could not be allocated
  memory,               // an allocation of `bytes` failed
  worker_thread,        // the second coding thread could not be started
  too_few_blocks,       // fewer usable recovery blocks than blocks to rebuild
  open_file,            // file `file` of a span list could not be opened
  read_block,           // block `block` could not be read (its span `span`)
  write_block,          // block `block` could not be written (its span `span`)
  // The encoder's writes into the recovery files, for recovery block `block`:
  write_replace_value,  // a group's replace value
  write_group_start,    // the first part of a group that spans several parts
  write_recovery,       // the words of a group or of a later part of one
  read_recovery,        // a group read back to settle its replace value
  write_packet_header,
};

struct coding_status {
  coding_fault fault = coding_fault::none;
  uint64_t bytes = 0;           // memory
  uint32_t block = 0;           // read_block, write_block and the recovery writes
  uint32_t span = 0;            // read_block, write_block: index in the span list
  uint32_t file = 0;            // open_file: index in the file list
  bool destination = false;     // open_file: of the destinations' list (else the sources')
  bool replace_value = false;   // read_block: the replace value before the span
  // The system's error code, taken on the thread where the call failed; a
  // read that found the file too short has none.
  bool system_error = false;
  int error_code = 0;

  bool ok() const { return fault == coding_fault::none; }
};

inline coding_status coding_failure(coding_fault fault) {
  coding_status status;
  status.fault = fault;
  return status;
}
inline coding_status memory_failure(uint64_t bytes) {
  coding_status status = coding_failure(coding_fault::memory);
  status.bytes = bytes;
  return status;
}

// Called on the main thread now and then with the share of the slice done,
// in percent; true stops the run with coding_fault::cancelled.
using coding_progress = std::function<bool(int percent)>;
