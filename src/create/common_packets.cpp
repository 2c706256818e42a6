#include "create/common_packets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "common/console.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/text.h"
#include "create/file_hashing.h"
#include "create/input_files.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "format/par2.h"
#include "format/set_id.h"
#include "platform/platform.h"

namespace {

template <typename T>
struct FreeArray {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Array = std::unique_ptr<T[], FreeArray<T>>;

template <typename T>
Array<T> allocate(size_t count, size_t& bytes) {
  bytes = count * sizeof(T);
  return Array<T>(static_cast<T*>(std::malloc(bytes > 0 ? bytes : 1)));
}

// The names of the files in UTF-8 with "/" separators, as every packet
// stores them, packed in one buffer.
class Utf8Names {
 public:
  // 0, or 1 after "malloc, %d\n".
  int build(const file_entry* files, int32_t count) {
    size_t bytes = 0;
    for (int32_t i = 0; i < count; ++i) bytes += utf8_length(input_name(files[i]));
    size_t asked = 0;
    text_ = allocate<char>(bytes, asked);
    views_ = allocate<std::string_view>(static_cast<size_t>(count), asked);
    if (!text_ || !views_) {
      print("malloc, %d\n", static_cast<int>(bytes + asked));
      return 1;
    }
    char* at = text_.get();
    std::string utf8;
    for (int32_t i = 0; i < count; ++i) {
      std::u16string name(input_name(files[i]));
      std::replace(name.begin(), name.end(), platform::kSeparator, u'/');
      to_utf8(name, utf8);
      std::memcpy(at, utf8.data(), utf8.size());
      views_[i] = std::string_view(at, utf8.size());
      at += utf8.size();
    }
    return 0;
  }
  std::string_view operator[](int32_t i) const { return views_[i]; }

 private:
  Array<char> text_;
  Array<std::string_view> views_;
};

// Where the PAR2 packets are written, with the scratch space they need.
struct Par2Output {
  uint8_t* out = nullptr;
  uint64_t length = 0;
  Array<par2_block_hash> blocks;  // room for the file with the most PAR2 blocks
  Array<uint64_t> sizes;          // file sizes in index order, for the main packet
};

int prepare_par2(Par2Output& par2, const file_entry* files, int32_t count) {
  uint64_t most = 0;
  for (int32_t i = 0; i < count; ++i)
    most =
        std::max(most, par2_block_count(static_cast<uint64_t>(files[i].size), settings.slice_size));
  size_t block_bytes = 0, size_bytes = 0;
  par2.blocks = allocate<par2_block_hash>(static_cast<size_t>(most), block_bytes);
  par2.sizes = allocate<uint64_t>(static_cast<size_t>(count), size_bytes);
  if (!par2.blocks || !par2.sizes) {
    print("malloc, %d\n", static_cast<int>(block_bytes + size_bytes));
    return 1;
  }
  return 0;
}

// The PAR2 description and slice checksums of file i, hashed already.
void put_par2_file(Par2Output& par2, uint32_t set_id, int32_t i, const file_entry& info,
                   std::string_view name, const uint8_t md5[16], const uint8_t md5_head[16]) {
  par2_file file;
  file.index = static_cast<uint32_t>(i);
  file.size = static_cast<uint64_t>(info.size);
  std::memcpy(file.md5, md5, 16);
  std::memcpy(file.md5_head, md5_head, 16);
  file.name = name;
  par2.length += put_par2_file_description(par2.out + par2.length, set_id, file);
  if (info.size > 0) {
    const uint64_t count = par2_block_count(file.size, settings.slice_size);
    par2.length += put_par2_slice_checksums(par2.out + par2.length, set_id, file.index,
                                            std::span(par2.blocks.get(), count));
  }
  par2.sizes[i] = file.size;
}

void put_par2_set(Par2Output& par2, uint32_t set_id, int32_t count) {
  par2.length += put_par2_main(par2.out + par2.length, set_id, settings.slice_size,
                               std::span(par2.sizes.get(), static_cast<size_t>(count)));
  par2.length += put_par2_creator(par2.out + par2.length, set_id);
}

// Writes the file's description packet and, for a file with content, hashes
// it straight into its slice checksum packet behind; the record receives
// the MD5. Returns the bytes written, or -1 / -2 for an error (message
// printed) or a cancel.
int64_t put_file_packets(uint8_t* out, uint32_t set_id, uint32_t width, int32_t i,
                         file_entry& info, std::string_view name, hash_progress& progress,
                         Par2Output* par2) {
  const uint64_t size = static_cast<uint64_t>(info.size);
  file_description desc;
  desc.index = static_cast<uint32_t>(i);
  desc.size = size;
  desc.head_crc = info.head_crc;
  desc.name = name;
  const uint32_t body = static_cast<uint32_t>(file_description_body_size(width, size, name.size()));
  uint8_t* description = out + packet_header_size(body);
  put_file_description_body(description, width, desc);
  const uint64_t described = packet_size(body);
  uint64_t written = described;

  uint8_t md5_head[16] = {};
  if (size > 0) {
    const uint32_t sums_body =
        static_cast<uint32_t>(slice_checksum_body_size(width, size, settings.slice_size));
    uint8_t* sums_packet = out + described;
    uint8_t* sums = sums_packet + packet_header_size(sums_body);
    put_index(sums, desc.index, width);
    uint8_t* md5 = description + file_description_hash_offset(width, size);
    const std::u16string path = input_path(info);
    int result;
    if (par2 != nullptr) {
      par2_hashes hashes;
      hashes.blocks = par2->blocks.get();
      result = file_md5_checksum(path, info.size, settings.slice_size, md5, sums + width, progress,
                                 hashes);
      std::memcpy(md5_head, hashes.md5_head, 16);
    } else {
      result = file_hash_crc(path, info.size, settings.slice_size, md5, sums + width, progress);
    }
    if (result == 1)
      print_with_path(par2 != nullptr ? "file_md5_checksum, %s\n" : "file_hash_crc, %s\n",
                      input_name(info));
    if (result != 0) return -result;
    std::memcpy(info.md5, md5, sizeof info.md5);
    put_packet(sums_packet, set_id, packet_slice_checksums, sums_body, sums);
    written += packet_size(sums_body);
  }
  put_packet(out, set_id, packet_file_description, body, description);
  if (par2 != nullptr)
    put_par2_file(*par2, set_id, i, info, name,
                  description + file_description_hash_offset(width, size), md5_head);
  return static_cast<int64_t>(written);
}

int64_t build_packets(uint8_t* out, uint32_t& set_id, file_entry* files, Par2Output* par2) {
  const RunSettings& run = settings;
  const int32_t count = run.file_count;
  print("\n");
  progress_start(0, "calculate checksum");
  std::stable_sort(files, files + count, [](const file_entry& a, const file_entry& b) {
    return set_name_less(input_name(a), input_name(b));
  });

  Utf8Names names;
  if (names.build(files, count) != 0) return 1;
  if (par2 != nullptr && prepare_par2(*par2, files, count) != 0) return 1;

  main_body main;
  main.slice_size = run.slice_size;
  main.file_count = static_cast<uint32_t>(count);
  main.recovery_count = static_cast<uint32_t>(run.recovery_count);
  uint8_t main_bytes[16];
  const size_t main_length = put_main_body(main_bytes, main);
  {
    size_t asked = 0;
    Array<set_file> identity = allocate<set_file>(static_cast<size_t>(count), asked);
    if (!identity) {
      print("malloc, %d\n", static_cast<int>(asked));
      return 1;
    }
    for (int32_t i = 0; i < count; ++i) {
      identity[i].size = static_cast<uint64_t>(files[i].size);
      identity[i].head_crc = files[i].head_crc;
      identity[i].name = names[i];
    }
    set_id = compute_set_id(std::span(identity.get(), static_cast<size_t>(count)),
                            std::span(main_bytes, main_length));
  }

  const uint32_t width = index_width(static_cast<uint32_t>(count));
  hash_progress progress;
  uint64_t length = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t written =
        put_file_packets(out + length, set_id, width, i, files[i], names[i], progress, par2);
    if (written < 0) return -written;
    length += static_cast<uint64_t>(written);
  }
  progress_end();
  uint8_t* main_packet = out + length;
  std::memcpy(main_packet + packet_header_size(static_cast<uint32_t>(main_length)), main_bytes,
              main_length);
  length += put_packet(main_packet, set_id, packet_main, static_cast<uint32_t>(main_length),
                       main_packet + packet_header_size(static_cast<uint32_t>(main_length)));
  length += main_length;
  if (par2 != nullptr) put_par2_set(*par2, set_id, count);
  return static_cast<int64_t>(length);
}

}  // namespace

int64_t build_common_packets(uint8_t* out, uint32_t& set_id, file_entry* files) {
  return build_packets(out, set_id, files, nullptr);
}

int64_t build_common_packets_par2(uint8_t* out, uint32_t& set_id, uint8_t* par2,
                                  uint64_t& par2_length, file_entry* files) {
  Par2Output output;
  output.out = par2;
  const int64_t length = build_packets(out, set_id, files, &output);
  par2_length = output.length;
  return length;
}
