// How the commands word a coding run that failed: the system's message
// first, then the line that names what failed. The coders only return what
// happened; the words are the commands'.
#pragma once

#include <functional>

#include "codec/block_spans.h"
#include "codec/coding_status.h"

// Prints the message of status and returns its result code (0, 1 or 2).
// The faults of reading and writing blocks differ between the commands and
// are worded by block_message; destinations may be null when the run wrote
// through open files only.
int report_coding_status(const coding_status& status, const block_spans& sources,
                         const block_spans* destinations,
                         const std::function<void(const coding_status&)>& block_message);
