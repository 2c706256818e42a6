/*
 * Builds the common packets of a set, and optionally its PAR2 packets, in one pass over the input
 * files. build_packets sorts the records by name, packs their UTF-8 names and computes the
 * Recovery Set ID from the sizes, head CRCs, names and Main body before anything is hashed.
 * hash_files then fixes every packet's offset in advance, so hashing jobs can write slice sums
 * straight into the output buffer. As each file is finished, put_file_packets completes its
 * packets. The Main packet follows the last file. PAR2 packets go to a separate buffer whose fill
 * level is Par2Output.length.
 */
#include "create/common_packets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <memory>
#include <span>
#include <string>

#include "common/console.h"
#include "common/hashing_crew.h"
#include "common/progress.h"
#include "common/test_hook.h"
#include "common/text.h"
#include "create/create_plan.h"
#include "create/file_hashing.h"
#include "create/input_files.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "format/par2.h"
#include "format/set_id.h"
#include "platform/platform.h"

namespace {

// allocate uses malloc, so these arrays are released with free rather than delete[].
template <typename T>
struct FreeArray {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Array = std::unique_ptr<T[], FreeArray<T>>;

template <typename T>
Array<T> allocate(size_t count, size_t& bytes) {
  // bytes reports the size asked for, for the failure message. A request of zero bytes still asks
  // malloc for 1, so an empty set is not mistaken for a failed allocation.
  bytes = count * sizeof(T);
  return Array<T>(static_cast<T*>(std::malloc(bytes > 0 ? bytes : 1)));
}

// The names of the files in UTF-8 with "/" separators, as every packet
// stores them, packed in one buffer.
class Utf8Names {
 public:
  // An error after "malloc, %d\n".
  run_status build(const create_plan& plan, const file_entry* files, int32_t count) {
    size_t bytes = 0;
    // The first pass sizes the text buffer; the second pass copies each converted name into it.
    for (int32_t i = 0; i < count; ++i) bytes += utf8_length(input_name(plan, files[i]));
    size_t asked = 0;
    text_ = allocate<char>(bytes, asked);
    views_ = allocate<std::string_view>(static_cast<size_t>(count), asked);
    if (!text_ || !views_) {
      // By this point asked holds the views' byte count, so the message adds the text's bytes to
      // it.
      print("malloc, %d\n", static_cast<int>(bytes + asked));
      return run_status::error;
    }
    char* at = text_.get();
    std::string utf8;
    for (int32_t i = 0; i < count; ++i) {
      std::u16string name(input_name(plan, files[i]));
      // Names are stored with "/" separators, so the platform separator is replaced before
      // conversion to UTF-8.
      std::replace(name.begin(), name.end(), platform::kSeparator, u'/');
      to_utf8(name, utf8);
      std::memcpy(at, utf8.data(), utf8.size());
      // Each view points into text_, so it stays valid only as long as this object does.
      views_[i] = std::string_view(at, utf8.size());
      at += utf8.size();
    }
    return run_status::ok;
  }
  std::string_view operator[](int32_t i) const { return views_[i]; }

 private:
  Array<char> text_;
  Array<std::string_view> views_;
};

// Where the PAR2 packets are written, with the block hashes of every file.
struct Par2Output {
  uint8_t* out = nullptr;
  uint64_t length = 0;
  Array<par2_block_hash> blocks;  // every file's, in index order
  Array<uint64_t> first_block;    // where each file's start
  Array<uint64_t> sizes;          // file sizes in index order, for the main packet
};

// first_block is a running sum of block counts. For files with 3, 1 and 2 blocks it holds 0, 3 and
// 4, and blocks gets 6 entries.
run_status prepare_par2(const create_plan& plan, Par2Output& par2, const file_entry* files,
                        int32_t count) {
  size_t first_bytes = 0, size_bytes = 0, block_bytes = 0;
  par2.first_block = allocate<uint64_t>(static_cast<size_t>(count), first_bytes);
  par2.sizes = allocate<uint64_t>(static_cast<size_t>(count), size_bytes);
  uint64_t all = 0;
  // If first_block could not be allocated, the loop does nothing; the failure is reported below
  // along with the other two allocations.
  for (int32_t i = 0; i < count && par2.first_block; ++i) {
    par2.first_block[i] = all;
    all += par2_block_count(static_cast<uint64_t>(files[i].size), plan.slice_size);
  }
  par2.blocks = allocate<par2_block_hash>(static_cast<size_t>(all), block_bytes);
  if (!par2.blocks || !par2.sizes || !par2.first_block) {
    print("malloc, %d\n", static_cast<int>(block_bytes + size_bytes + first_bytes));
    return run_status::error;
  }
  return run_status::ok;
}

// The PAR2 description and slice checksums of file i, hashed already.
void put_par2_file(const create_plan& plan, Par2Output& par2, uint32_t set_id, int32_t i,
                   const file_entry& info, std::string_view name, const uint8_t md5_head[16]) {
  par2_file file;
  file.index = static_cast<uint32_t>(i);
  file.size = static_cast<uint64_t>(info.size);
  std::memcpy(file.md5, info.md5, 16);
  std::memcpy(file.md5_head, md5_head, 16);
  file.name = name;
  // Each put call returns the bytes it wrote, which advances length through the PAR2 buffer.
  par2.length += put_par2_file_description(par2.out + par2.length, set_id, file);
  // An empty file gets a description but no slice checksums, just as its hashing job is skipped.
  if (info.size > 0) {
    const uint64_t count = par2_block_count(file.size, plan.slice_size);
    par2.length += put_par2_slice_checksums(
        par2.out + par2.length, set_id, file.index,
        std::span(par2.blocks.get() + par2.first_block[i], count));
  }
  // sizes is read by put_par2_set, so every file's entry must be written before the main packet.
  par2.sizes[i] = file.size;
}

void put_par2_set(const create_plan& plan, Par2Output& par2, uint32_t set_id, int32_t count) {
  par2.length += put_par2_main(par2.out + par2.length, set_id, plan.slice_size,
                               std::span(par2.sizes.get(), static_cast<size_t>(count)));
  par2.length += put_par2_creator(par2.out + par2.length, set_id);
}

// Where one file's packets go: its description packet, then for a file with
// content its slice checksum packet, whose body the hashing fills in place.
struct FilePackets {
  uint64_t at = 0;            // the description packet, from the buffer's start
  uint32_t body = 0;          // of the description
  uint32_t sums_body = 0;     // of the slice checksums (0 for an empty file)
  uint8_t md5_head[16] = {};  // PAR2 only
  hash_failure failure;
  // Packets lie back to back, so one file's end() is the next file's at.
  uint64_t end() const { return at + packet_size(body) + (sums_body ? packet_size(sums_body) : 0); }
  uint8_t* sums(uint8_t* out) const {
    // The sums begin after the description packet and the checksum packet's header. The hashing
    // writes them width bytes further on, leaving room for the index.
    return out + at + packet_size(body) + packet_header_size(sums_body);
  }
};

// Every offset is known before hashing, because body sizes depend only on the index width, file
// size, name length and slice size.
void lay_out_files(const create_plan& plan, FilePackets* packets, const file_entry* files,
                   int32_t count, uint32_t width, const Utf8Names& names) {
  uint64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t size = static_cast<uint64_t>(files[i].size);
    FilePackets& p = packets[i];
    p.at = at;
    p.body = static_cast<uint32_t>(file_description_body_size(width, size, names[i].size()));
    if (size > 0)
      p.sums_body = static_cast<uint32_t>(slice_checksum_body_size(width, size, plan.slice_size));
    at = p.end();
  }
}

// The packets of file i once it is hashed: the description with its MD5,
// the slice checksum packet's header over the sums in place. A file whose
// hashing failed gives the failure's status after its messages.
run_status put_file_packets(const create_plan& plan, uint8_t* out, uint32_t set_id,
                            uint32_t width, int32_t i, const file_entry& info,
                            std::string_view name, const FilePackets& p, Par2Output* par2) {
  // The hashing outcome is checked first. Only an error prints the line naming the hash function;
  // any other non-ok status is returned after report_hash_failure alone.
  if (const run_status hashed = p.failure.status(); hashed != run_status::ok) {
    report_hash_failure(p.failure);
    if (hashed == run_status::error)
      print_with_path(par2 != nullptr ? "file_md5_checksum, %s\n" : "file_hash_crc, %s\n",
                      input_name(plan, info));
    return hashed;
  }
  const uint64_t size = static_cast<uint64_t>(info.size);
  file_description desc;
  desc.index = static_cast<uint32_t>(i);
  desc.size = size;
  desc.head_crc = info.head_crc;
  desc.name = name;
  // The description body is built in place, leaving room for its header. put_packet then writes
  // the header over that room, once the body is complete.
  uint8_t* description = out + p.at + packet_header_size(p.body);
  put_file_description_body(description, width, desc);
  if (size > 0) {
    // The MD5 field is filled only for files with content.
    std::memcpy(description + file_description_hash_offset(width, size), info.md5, 16);
    uint8_t* sums = p.sums(out);
    // The index fills the first width bytes of the sums body, ahead of the sums the hashing wrote.
    put_index(sums, desc.index, width);
    put_packet(out + p.at + packet_size(p.body), set_id, packet_slice_checksums, p.sums_body, sums);
  }
  put_packet(out + p.at, set_id, packet_file_description, p.body, description);
  if (par2 != nullptr) put_par2_file(plan, *par2, set_id, i, info, name, p.md5_head);
  return run_status::ok;
}

// Hashes the files with content, several at once, writing the slice
// checksums in place, and builds the packets of each in index order, their
// byte length to length.
run_status hash_files(const create_plan& plan, uint8_t* out, uint32_t set_id, file_entry* files,
                      int32_t count, const Utf8Names& names, Par2Output* par2,
                      uint64_t& length) {
  const uint32_t width = index_width(static_cast<uint32_t>(count));
  // At least one element is allocated, so a set with no files still gets an array.
  std::unique_ptr<FilePackets[]> packets(new (std::nothrow) FilePackets[count > 0 ? count : 1]);
  if (!packets) {
    print("malloc, %d\n", static_cast<int>(sizeof(FilePackets) * static_cast<size_t>(count)));
    return run_status::error;
  }
  lay_out_files(plan, packets.get(), files, count, width, names);

  hash_progress progress;
  // A total of at least 1 keeps the percentage in tick from dividing by zero.
  progress.total = plan.total_size > 0 ? plan.total_size : 1;
  const auto job = [&](size_t i, const std::function<run_status()>& stop) {
    file_entry& info = files[i];
    FilePackets& p = packets[i];
    // Files of size 0 and directories are not hashed; their packets are written from the layout
    // alone.
    if (info.size <= 0) return;
    par2_hashes hashes;
    // Each file's PAR2 block hashes go to its own run of blocks, starting at first_block[i].
    if (par2 != nullptr) hashes.blocks = par2->blocks.get() + par2->first_block[i];
    p.failure = hash_file(plan.run->machine.cpu_count, input_path(plan, info), info.size,
                          plan.slice_size, info.md5, p.sums(out) + width, progress.done, stop,
                          par2 != nullptr ? &hashes : nullptr);
    if (par2 != nullptr) std::memcpy(p.md5_head, hashes.md5_head, 16);
  };
  const auto finished = [&](size_t i) {
    reach_step("hashing");
    return put_file_packets(plan, out, set_id, width, static_cast<int32_t>(i), files[i], names[i],
                            packets[i], par2);
  };
  const auto tick = [&](size_t) {
    return progress.pace.update(static_cast<int>(progress.done * 100 / progress.total));
  };
  const run_status hashed =
      hash_in_order(static_cast<size_t>(count), plan.run->machine.cpu_count, job, finished, tick);
  if (hashed != run_status::ok) return hashed;
  // Because the packets are laid back to back, the last file's end() is the length of all file
  // packets.
  length = count > 0 ? packets[count - 1].end() : 0;
  return run_status::ok;
}

run_status build_packets(const create_plan& plan, uint8_t* out, uint32_t& set_id,
                         file_entry* files, Par2Output* par2, uint64_t& length) {
  const int32_t count = plan.file_count;
  print("\n");
  progress_start(0, "calculate checksum");
  // The sort is stable, so equal names keep their collection order. From here on, the array
  // position is the file index.
  std::stable_sort(files, files + count, [&plan](const file_entry& a, const file_entry& b) {
    return set_name_less(input_name(plan, a), input_name(plan, b));
  });

  Utf8Names names;
  if (names.build(plan, files, count) != run_status::ok) return run_status::error;
  if (par2 != nullptr && prepare_par2(plan, *par2, files, count) != run_status::ok)
    return run_status::error;

  main_body main;
  main.slice_size = plan.slice_size;
  main.file_count = static_cast<uint32_t>(count);
  main.recovery_count = static_cast<uint32_t>(plan.recovery_count);
  uint8_t main_bytes[16];
  // The Main body is encoded once. It feeds the Recovery Set ID now and is copied into the Main
  // packet after hashing.
  const size_t main_length = put_main_body(main_bytes, main);
  {
    size_t asked = 0;
    // The identity records live only in this block and are freed once the ID is computed.
    Array<set_file> identity = allocate<set_file>(static_cast<size_t>(count), asked);
    if (!identity) {
      print("malloc, %d\n", static_cast<int>(asked));
      return run_status::error;
    }
    for (int32_t i = 0; i < count; ++i) {
      identity[i].size = static_cast<uint64_t>(files[i].size);
      identity[i].head_crc = files[i].head_crc;
      identity[i].name = names[i];
    }
    // The ID depends only on sizes, head CRCs, names and the Main body, so every packet header can
    // carry it as soon as its file is hashed.
    set_id = compute_set_id(std::span(identity.get(), static_cast<size_t>(count)),
                            std::span(main_bytes, main_length));
  }

  if (const run_status hashed = hash_files(plan, out, set_id, files, count, names, par2, length);
      hashed != run_status::ok)
    return hashed;
  progress_end();
  uint8_t* main_packet = out + length;
  // The Main packet is placed right after the last file packet, with its body copied to sit after
  // the header room.
  std::memcpy(main_packet + packet_header_size(static_cast<uint32_t>(main_length)), main_bytes,
              main_length);
  // put_packet's return is added here and the body length is added separately, so length grows by
  // header plus main_length.
  length += put_packet(main_packet, set_id, packet_main, static_cast<uint32_t>(main_length),
                       main_packet + packet_header_size(static_cast<uint32_t>(main_length)));
  length += main_length;
  if (par2 != nullptr) put_par2_set(plan, *par2, set_id, count);
  return run_status::ok;
}

}  // namespace

run_status build_common_packets(const create_plan& plan, uint8_t* out, uint32_t& set_id,
                                file_entry* files, uint64_t& length) {
  // A null Par2Output turns off every PAR2 step in build_packets and hash_files.
  return build_packets(plan, out, set_id, files, nullptr, length);
}

run_status build_common_packets_par2(const create_plan& plan, uint8_t* out, uint32_t& set_id,
                                     uint8_t* par2, uint64_t& par2_length, file_entry* files,
                                     uint64_t& length) {
  // output owns the PAR2 hash arrays, which are freed on return. par2_length is copied even when
  // building failed.
  Par2Output output;
  output.out = par2;
  const run_status built = build_packets(plan, out, set_id, files, &output, length);
  par2_length = output.length;
  return built;
}
