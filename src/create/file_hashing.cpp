#include "create/file_hashing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "common/console.h"
#include "common/progress.h"
#include "common/settings.h"
#include "format/bodies.h"
#include "platform/platform.h"

namespace {

constexpr size_t kPiece = 65536;
// Pieces in flight: the reader thread reads (and hashes) ahead while the main
// thread computes the slice checksums, so that the reader, the slower of the
// two, never waits for the main thread.
constexpr size_t kRing = 16;
// The main thread, much the faster, waits for a batch of pieces at a time:
// waking it costs the reader a system call, once per batch instead of once
// per piece.
constexpr size_t kBatch = kRing / 2;

struct piece_buffer {
  uint8_t* data = nullptr;
  int64_t count = 0;       // bytes read into it; -1 after a failed or short read
  platform::Event filled;  // set by the reader once the piece is in
  platform::Event free;    // set by the main thread once it is done with the piece
};

// Shared by the main thread and the reader thread of one file. The reader
// touches a piece only between its free and its filled, and (with two
// processors) the MD5, which it advances in file order.
struct reader_block {
  md5_context md5;
  int error = 0;  // the system's code of a failed read
  platform::File* file = nullptr;
  bool md5_here = false;  // the reader advances the MD5
  int64_t size = 0;       // of the file
  int64_t first = 0;      // bytes the main thread read itself, into piece 0
  std::atomic<bool> stop{false};
  piece_buffer pieces[kRing];
};

void thread_read(reader_block& block) {
  int64_t offset = block.first;
  for (size_t n = 1; offset < block.size; ++n) {
    piece_buffer& piece = block.pieces[n % kRing];
    piece.free.wait();
    piece.free.reset();
    if (block.stop) return;
    const size_t count = static_cast<size_t>(std::min<int64_t>(block.size - offset, kPiece));
    size_t got = 0;
    if (!block.file->read(piece.data, count, got)) {
      block.error = platform::last_error();
      piece.count = -1;
    } else if (got < count) {
      piece.count = -1;
    } else {
      piece.count = static_cast<int64_t>(count);
      if (block.md5_here) md5_update(block.md5, piece.data, count);
    }
    piece.filled.set();
    if (piece.count < 0) {
      // Wakes the main thread whichever piece of the batch it waits for; it
      // stops at this one.
      for (piece_buffer& other : block.pieces) other.filled.set();
      return;
    }
    offset += static_cast<int64_t>(count);
  }
}

// The reader thread of one file; whichever way the hashing ends, the thread
// is told to stop and joined.
class Reader {
 public:
  explicit Reader(reader_block& block)
      : block_(block), last_(static_cast<size_t>((block.size - 1) / int64_t{kPiece})) {}
  ~Reader() {
    if (!thread_.running()) return;
    block_.stop = true;
    for (piece_buffer& piece : block_.pieces) piece.free.set();
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Pieces 1 to kRing - 1 are free to read into; piece 0 holds the first.
  bool start() {
    for (size_t i = 1; i < kRing; ++i) block_.pieces[i].free.set();
    return thread_.start([this] { thread_read(block_); });
  }
  // Waits for piece n (n > 0), and with it for the rest of its batch; false
  // when its read failed.
  bool finish_read(size_t n) {
    if (n > ready_) {
      ready_ = std::min(last_, ((n - 1) / kBatch + 1) * kBatch);
      block_.pieces[ready_ % kRing].filled.wait();
    }
    piece_buffer& piece = block_.pieces[n % kRing];
    piece.filled.reset();
    return piece.count >= 0;
  }
  void release(size_t n) { block_.pieces[n % kRing].free.set(); }

 private:
  reader_block& block_;
  const size_t last_;  // number of the file's last piece
  size_t ready_ = 0;   // pieces up to this one are read (or one failed)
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

// Shows the progress when the second has changed; 2 when the user cancelled.
int show_progress(hash_progress& progress) {
  const int64_t total = settings.total_size > 0 ? settings.total_size : 1;
  return progress.pace.update(static_cast<int>(progress.done * 100 / total));
}

int hash_file(std::u16string_view path, int64_t size, uint32_t slice_size, uint8_t md5[16],
              uint8_t* slice_sums, hash_progress& progress, par2_hashes* par2) {
  platform::File file;
  if (!file.open(path, platform::OpenMode::read)) {
    print_system_error();
    return 1;
  }
  // A file of one piece needs neither the other buffers nor the thread.
  const bool threaded = size > int64_t{kPiece};
  const size_t buffer_count = threaded ? kRing : 1;
  Buffer buffers[kRing];
  for (size_t i = 0; i < buffer_count; ++i) {
    buffers[i].reset(static_cast<uint8_t*>(std::malloc(kPiece)));
    if (!buffers[i]) {
      print("malloc, %d\n", static_cast<int>(kPiece * buffer_count));
      return 1;
    }
  }

  reader_block block;
  block.file = &file;
  block.md5_here = settings.cpu_count > 1;
  block.size = size;
  block.first = std::min<int64_t>(size, kPiece);
  for (size_t i = 0; i < buffer_count; ++i) block.pieces[i].data = buffers[i].get();
  const size_t first = static_cast<size_t>(block.first);
  size_t got = 0;
  if (!file.read(block.pieces[0].data, first, got)) {
    print_system_error();
    return 1;
  }
  if (got < first) return 1;
  block.pieces[0].count = block.first;
  md5_init(block.md5);
  if (block.md5_here) md5_update(block.md5, block.pieces[0].data, first);
  if (par2 != nullptr)
    md5_compute(block.pieces[0].data, std::min<size_t>(first, kHeadCrcBytes), par2->md5_head);

  Reader reader(block);
  if (threaded && !reader.start()) {
    print_system_error();
    print("error, sub-thread\n");
    return 1;
  }
  SliceSums sums(slice_sums, slice_size);
  Par2Blocks blocks(par2 != nullptr ? par2->blocks : nullptr, slice_size);

  int64_t offset = 0;
  for (size_t n = 0; offset < size; ++n) {
    if (n > 0 && !reader.finish_read(n)) {
      if (block.error != 0) {
        platform::set_last_error(block.error);
        print_system_error();
      }
      print("thread_read %d\n", static_cast<int>(std::min<int64_t>(size - offset, kPiece)));
      return 1;
    }
    const piece_buffer& piece = block.pieces[n % kRing];
    const size_t length = static_cast<size_t>(piece.count);
    progress.done += piece.count;
    if (!block.md5_here) md5_update(block.md5, piece.data, length);
    sums.add(piece.data, length);
    if (par2 != nullptr) blocks.add(piece.data, length);
    offset += piece.count;
    if (threaded) reader.release(n);
    if (show_progress(progress) != 0) return 2;
  }
  sums.finish();
  if (par2 != nullptr) blocks.finish();
  md5_final(block.md5, md5);
  return 0;
}

}  // namespace

int file_hash_crc(std::u16string_view path, int64_t size, uint32_t slice_size, uint8_t md5[16],
                  uint8_t* slice_sums, hash_progress& progress) {
  return hash_file(path, size, slice_size, md5, slice_sums, progress, nullptr);
}

int file_md5_checksum(std::u16string_view path, int64_t size, uint32_t slice_size, uint8_t md5[16],
                      uint8_t* slice_sums, hash_progress& progress, par2_hashes& par2) {
  return hash_file(path, size, slice_size, md5, slice_sums, progress, &par2);
}
