#include "create/file_hashing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "common/console.h"
#include "common/progress.h"
#include "create/create_plan.h"
#include "create/piece_ring.h"
#include "format/bodies.h"
#include "platform/platform.h"

namespace {

constexpr size_t kPiece = 65536;
constexpr size_t kRing = piece_ring::kRing;

hashing_read_hook read_hook = nullptr;

// Shared by the main thread and the reader thread of one file. The reader
// touches a buffer only between its wait_free and its put, and (with two
// processors) the MD5, which it advances in file order.
struct reader_block {
  explicit reader_block(size_t last_piece) : last(last_piece), ring(last_piece) {}
  const size_t last;  // number of the file's last piece
  md5_context md5;
  int error = 0;  // the system's code of a failed read
  platform::File* file = nullptr;
  bool md5_here = false;  // the reader advances the MD5
  int64_t size = 0;       // of the file
  uint8_t* buffers[kRing] = {};
  piece_ring ring;
};

size_t piece_length(int64_t size, size_t n) {
  return static_cast<size_t>(std::min<int64_t>(size - int64_t(n) * int64_t{kPiece}, kPiece));
}

// Reads piece n into buffer; false when the read fails or comes up short.
bool read_piece(platform::File& file, int64_t size, size_t n, uint8_t* buffer, int& error) {
  if (read_hook != nullptr) read_hook(n);
  const size_t count = piece_length(size, n);
  size_t got = 0;
  if (!file.read(buffer, count, got)) {
    error = platform::last_error();
    return false;
  }
  return got == count;
}

void thread_read(reader_block& block) {
  for (size_t n = 1; n <= block.last; ++n) {
    if (!block.ring.wait_free(n)) return;
    uint8_t* buffer = block.buffers[n % kRing];
    const bool ok = read_piece(*block.file, block.size, n, buffer, block.error);
    if (ok && block.md5_here) md5_update(block.md5, buffer, piece_length(block.size, n));
    block.ring.put(n, ok);
    if (!ok) return;
  }
}

// The reader thread of one file; whichever way the hashing ends, the thread
// is told to stop and joined.
class Reader {
 public:
  explicit Reader(reader_block& block) : block_(block) {}
  ~Reader() { finish(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool start() { return thread_.start([this] { thread_read(block_); }); }
  void finish() {
    if (!thread_.running()) return;
    block_.ring.stop();
    thread_.join();
  }

 private:
  reader_block& block_;
  platform::Thread thread_;
};

// Slice checksums of a stream of pieces, one 12-byte entry per slice.
class SliceSums {
 public:
  SliceSums(uint8_t* out, uint32_t slice_size) : out_(out), slice_(slice_size) {}
  void add(const uint8_t* data, size_t length) {
    while (length > 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length, slice_ - filled_));
      slice_checksum_update(pending_, data, take);
      filled_ += take;
      data += take;
      length -= take;
      if (filled_ == slice_) store();
    }
  }
  // A short last slice is stored over the bytes it has, unpadded.
  void finish() {
    if (filled_ > 0) store();
  }

 private:
  void store() {
    put_slice_checksum(out_, pending_);
    out_ += kSliceChecksumBytes;
    pending_ = slice_checksum();
    filled_ = 0;
  }
  uint8_t* out_;
  uint64_t slice_;
  uint64_t filled_ = 0;
  slice_checksum pending_;
};

// MD5 and CRC-32 of every PAR2 block (16 slices) of a stream of pieces.
class Par2Blocks {
 public:
  Par2Blocks(par2_block_hash* out, uint32_t slice_size)
      : out_(out), block_(par2_block_size(slice_size)) {
    md5_init(md5_);
  }
  void add(const uint8_t* data, size_t length) {
    while (length > 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length, block_ - filled_));
      md5_update(md5_, data, take);
      crc_ = crc32_update(crc_, data, take);
      filled_ += take;
      data += take;
      length -= take;
      if (filled_ == block_) store();
    }
  }
  // The last block is padded with zero bytes to the full block size.
  void finish() {
    if (filled_ == 0) return;
    static const uint8_t zeros[kPiece] = {};
    const uint64_t pad = block_ - filled_;
    for (uint64_t left = pad; left > 0;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(left, sizeof zeros));
      md5_update(md5_, zeros, take);
      left -= take;
    }
    crc_ = crc32_skip_zeros(crc_, pad);
    store();
  }

 private:
  void store() {
    md5_final(md5_, out_->md5);
    out_->crc32 = ~crc_;
    ++out_;
    md5_init(md5_);
    crc_ = 0xFFFFFFFF;
    filled_ = 0;
  }
  par2_block_hash* out_;
  uint64_t block_;
  uint64_t filled_ = 0;
  md5_context md5_;
  uint32_t crc_ = 0xFFFFFFFF;
};

struct FreeBuffer {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

// True when the file holds more than size bytes now.
bool grew(platform::File& file, int64_t size) {
  uint8_t byte;
  size_t got = 0;
  return file.seek(size) && file.read(&byte, 1, got) && got != 0;
}

hash_failure failed(hash_fault fault, int error_code = 0, int bytes = 0) {
  hash_failure failure;
  failure.fault = fault;
  failure.system_error = error_code != 0;
  failure.error_code = error_code;
  failure.bytes = bytes;
  return failure;
}

}  // namespace

hash_failure hash_file(int cpu_count, std::u16string_view path, int64_t size, uint32_t slice_size,
                       uint8_t md5[16], uint8_t* slice_sums, std::atomic<int64_t>& done,
                       const std::function<run_status()>& stop, par2_hashes* par2) {
  platform::File file;
  if (!file.open(path, platform::OpenMode::read))
    return failed(hash_fault::system_only, platform::last_error());
  // A file of one piece needs neither the other buffers nor the thread.
  const bool threaded = size > int64_t{kPiece};
  const size_t buffer_count = threaded ? kRing : 1;
  Buffer buffers[kRing];
  for (size_t i = 0; i < buffer_count; ++i) {
    buffers[i].reset(static_cast<uint8_t*>(std::malloc(kPiece)));
    if (!buffers[i]) return failed(hash_fault::memory, 0, static_cast<int>(kPiece * buffer_count));
  }

  reader_block block(size > 0 ? static_cast<size_t>((size - 1) / int64_t{kPiece}) : 0);
  block.file = &file;
  block.md5_here = cpu_count > 1;
  block.size = size;
  for (size_t i = 0; i < buffer_count; ++i) block.buffers[i] = buffers[i].get();
  if (!read_piece(file, size, 0, block.buffers[0], block.error))
    return failed(hash_fault::system_only, block.error);
  const size_t first = piece_length(size, 0);
  md5_init(block.md5);
  if (block.md5_here) md5_update(block.md5, block.buffers[0], first);
  if (par2 != nullptr)
    md5_compute(block.buffers[0], std::min<size_t>(first, kHeadCrcBytes), par2->md5_head);

  Reader reader(block);
  if (threaded && !reader.start()) return failed(hash_fault::sub_thread, platform::last_error());
  SliceSums sums(slice_sums, slice_size);
  Par2Blocks blocks(par2 != nullptr ? par2->blocks : nullptr, slice_size);

  for (size_t n = 0; n <= block.last; ++n) {
    const size_t length = piece_length(size, n);
    if (n > 0) {
      const run_status waited = block.ring.wait_filled(n, stop);
      if (waited == run_status::error)
        return failed(hash_fault::short_read, block.error, static_cast<int>(length));
      if (waited != run_status::ok) return failed(hash_fault::cancelled);
    }
    const uint8_t* data = block.buffers[n % kRing];
    done += static_cast<int64_t>(length);
    if (!block.md5_here) md5_update(block.md5, data, length);
    sums.add(data, length);
    if (par2 != nullptr) blocks.add(data, length);
    if (threaded) block.ring.release(n);
    if (stop() != run_status::ok) return failed(hash_fault::cancelled);
  }
  // Bytes past the planned size: the file grew while it was read.
  reader.finish();
  if (grew(file, size)) return failed(hash_fault::grew);
  sums.finish();
  if (par2 != nullptr) blocks.finish();
  md5_final(block.md5, md5);
  return {};
}

void report_hash_failure(const hash_failure& failure) {
  if (failure.system_error) {
    platform::set_last_error(failure.error_code);
    print_system_error();
  }
  switch (failure.fault) {
    case hash_fault::memory:
      print("malloc, %d\n", failure.bytes);
      break;
    case hash_fault::sub_thread:
      print("error, sub-thread\n");
      break;
    case hash_fault::short_read:
      print("thread_read %d\n", failure.bytes);
      break;
    case hash_fault::grew:
      print("input file size has changed\n");
      break;
    default:
      break;
  }
}

namespace {

// On the calling thread, with the progress line and the keys.
run_status hash_here(int cpu_count, std::u16string_view path, int64_t size, uint32_t slice_size,
                     uint8_t md5[16], uint8_t* slice_sums, hash_progress& progress,
                     par2_hashes* par2) {
  const hash_failure failure = hash_file(
      cpu_count, path, size, slice_size, md5, slice_sums, progress.done,
      [&] { return progress.pace.update(static_cast<int>(progress.done * 100 / progress.total)); },
      par2);
  report_hash_failure(failure);
  return failure.status();
}

}  // namespace

void set_hashing_read_hook(hashing_read_hook hook) { read_hook = hook; }

run_status file_hash_crc(int cpu_count, std::u16string_view path, int64_t size,
                         uint32_t slice_size, uint8_t md5[16], uint8_t* slice_sums,
                         hash_progress& progress) {
  return hash_here(cpu_count, path, size, slice_size, md5, slice_sums, progress, nullptr);
}

run_status file_md5_checksum(int cpu_count, std::u16string_view path, int64_t size,
                             uint32_t slice_size, uint8_t md5[16], uint8_t* slice_sums,
                             hash_progress& progress, par2_hashes& par2) {
  return hash_here(cpu_count, path, size, slice_size, md5, slice_sums, progress, &par2);
}
