#include "create/file_hashing.h"

#include <algorithm>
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

// Shared by the main thread and the reader thread of one file. The reader
// touches buffer, count and (with two processors) md5 only between a go and
// the done that follows it.
struct reader_block {
  md5_context md5;
  uint8_t* buffer = nullptr;  // where the next read goes
  int64_t count = 0;          // bytes to read; 0 ends the thread; -1 after a failed read
  int error = 0;              // the system's code of a failed read
  platform::File* file = nullptr;
  bool md5_here = false;  // the reader advances the MD5
  platform::Event go;
  platform::Event done;
};

void thread_read(reader_block& block) {
  for (;;) {
    block.go.wait();
    block.go.reset();
    if (block.count <= 0) return;
    size_t got = 0;
    const size_t count = static_cast<size_t>(block.count);
    if (!block.file->read(block.buffer, count, got)) {
      block.error = platform::last_error();
      block.count = -1;
    } else if (got < count) {
      block.count = -1;
    } else if (block.md5_here) {
      md5_update(block.md5, block.buffer, count);
    }
    block.done.set();
  }
}

// The reader thread of one file; whichever way the hashing ends, a read in
// flight is waited for and the thread is told to end and joined.
class Reader {
 public:
  explicit Reader(reader_block& block) : block_(block) {}
  ~Reader() {
    if (!thread_.running()) return;
    if (pending_) block_.done.wait();
    block_.count = 0;
    block_.go.set();
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool start() {
    return thread_.start([this] { thread_read(block_); });
  }
  void read(uint8_t* buffer, int64_t count) {
    block_.buffer = buffer;
    block_.count = count;
    pending_ = true;
    block_.go.set();
  }
  // Waits for the read handed over last; false when it failed.
  bool finish_read() {
    block_.done.wait();
    block_.done.reset();
    pending_ = false;
    return block_.count >= 0;
  }

 private:
  reader_block& block_;
  platform::Thread thread_;
  bool pending_ = false;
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
  const uint32_t tick = platform::tick_count() >> 10;
  if (tick == progress.tick) return 0;
  progress.tick = tick;
  const int64_t total = settings.total_size > 0 ? settings.total_size : 1;
  return progress_update(static_cast<int>(progress.done * 100 / total)) == -2 ? 2 : 0;
}

int hash_file(std::u16string_view path, int64_t size, uint32_t slice_size, uint8_t md5[16],
              uint8_t* slice_sums, hash_progress& progress, par2_hashes* par2) {
  platform::File file;
  if (!file.open(path, platform::OpenMode::read)) {
    print_system_error();
    return 1;
  }
  // A file of one piece needs neither the second buffer nor the thread.
  const bool threaded = size > int64_t{kPiece};
  const size_t first = static_cast<size_t>(std::min<int64_t>(size, kPiece));
  Buffer buffers[2] = {Buffer(static_cast<uint8_t*>(std::malloc(kPiece))),
                       Buffer(threaded ? static_cast<uint8_t*>(std::malloc(kPiece)) : nullptr)};
  if (!buffers[0] || (threaded && !buffers[1])) {
    print("malloc, %d\n", static_cast<int>(kPiece * (threaded ? 2 : 1)));
    return 1;
  }

  reader_block block;
  block.file = &file;
  block.md5_here = settings.cpu_count > 1;
  size_t got = 0;
  if (!file.read(buffers[0].get(), first, got)) {
    print_system_error();
    return 1;
  }
  if (got < first) return 1;
  md5_init(block.md5);
  if (block.md5_here) md5_update(block.md5, buffers[0].get(), first);
  if (par2 != nullptr)
    md5_compute(buffers[0].get(), std::min<size_t>(first, kHeadCrcBytes), par2->md5_head);

  Reader reader(block);
  if (threaded && !reader.start()) {
    print_system_error();
    print("error, sub-thread\n");
    return 1;
  }
  SliceSums sums(slice_sums, slice_size);
  Par2Blocks blocks(par2 != nullptr ? par2->blocks : nullptr, slice_size);

  int current = 0;
  int64_t offset = 0;
  int64_t piece = static_cast<int64_t>(first);
  for (;;) {
    if (offset > 0 && !reader.finish_read()) {
      if (block.error != 0) {
        platform::set_last_error(block.error);
        print_system_error();
      }
      print("thread_read %d\n", static_cast<int>(piece));
      return 1;
    }
    progress.done += piece;
    const int64_t next = offset + piece;
    const int64_t next_piece = std::min<int64_t>(size - next, kPiece);
    if (next_piece > 0) reader.read(buffers[1 - current].get(), next_piece);
    const uint8_t* data = buffers[current].get();
    if (!block.md5_here) md5_update(block.md5, data, static_cast<size_t>(piece));
    sums.add(data, static_cast<size_t>(piece));
    if (par2 != nullptr) blocks.add(data, static_cast<size_t>(piece));
    if (show_progress(progress) != 0) return 2;
    if (next_piece == 0) break;
    current = 1 - current;
    offset = next;
    piece = next_piece;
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
