// What the commands tell a coder about the machine, and how they word a
// coding run that failed: the system's message first, then the line that
// names what failed. The coders only return what happened; the words are
// the commands'.
#pragma once

#include <cstdint>
#include <functional>

#include "codec/block_spans.h"
#include "codec/coding_config.h"
#include "codec/coding_status.h"
#include "common/run_context.h"
#include "common/run_status.h"

// A set's code on this machine: the memory budget, two threads when the
// run's share allows two processors, the fastest kernels.
coding_config machine_coding_config(const machine_share& machine, uint32_t slice_size,
                                    int32_t source_count, int32_t recovery_count,
                                    int32_t replace_range);

// Prints the message of status and returns it as a run status.
// The faults of reading and writing blocks differ between the commands and
// are worded by block_message; destinations may be null when the run wrote
// through open files only.
run_status report_coding_status(const coding_status& status, const block_spans& sources,
                                const block_spans* destinations,
                                const std::function<void(const coding_status&)>& block_message);
