// Hashing several files at once: each of up to `threads` hashing threads
// takes the next file in index order as it comes free, while the calling
// (main) thread shows the progress, watches the keys and takes the finished
// files in index order, so that what it prints and builds does not depend
// on which file was done first.
#pragma once

#include <cstddef>
#include <functional>

#include "common/run_status.h"

// job(i, stop) hashes file i on a hashing thread; stop() is cancelled once
// the hashing is called off. finished(i) runs on the calling thread for
// every file in index order once its job has ended. tick(i) runs on the
// calling thread about every 100 ms while it waits for file i. A result of
// finished or tick other than ok calls the hashing off and is returned once
// every thread has ended; ok when every file was taken. An error after
// "error, sub-thread\n" (with the system's text) when no hashing thread can
// be started.
run_status hash_in_order(
    size_t count, int threads,
    const std::function<void(size_t, const std::function<run_status()>&)>& job,
    const std::function<run_status(size_t)>& finished,
    const std::function<run_status(size_t)>& tick);

// What each thread of work_in_order is handed: take() gives the next index
// in order, or the count when none is left or the work is called off;
// finish(i) tells the calling thread that index i is done; stop() as above.
// Every index taken must be finished unless the work was called off.
struct crew_hands {
  std::function<size_t()> take;
  std::function<void(size_t)> finish;
  std::function<run_status()> stop;
};
// hash_in_order for threads that take their indices themselves, so that
// each can work on several at a time: worker runs once on each thread.
run_status work_in_order(size_t count, int threads,
                         const std::function<void(const crew_hands&)>& worker,
                         const std::function<run_status(size_t)>& finished,
                         const std::function<run_status(size_t)>& tick);
