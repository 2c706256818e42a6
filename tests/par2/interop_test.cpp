// Sets made by Debian's par2 (par2cmdline) read back: the files, lengths and
// MD5s the test knows, the slice checksums it computes, the recovery
// exponents each .vol file's name promises, and damage that costs one packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "par2/packet_builder.h"
#include "par2/par2_layout.h"
#include "par2/par2_set.h"
#include "par2/slice_search.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using par2_test::bytes;
using par2_test::md5_of;
using par2_test::pseudo_random;

// Every Par2Interop test runs the external par2 executable at this fixed path.
const fs::path kPar2 = "/usr/bin/par2";

// Reads a whole file as bytes; a file that cannot be opened yields an empty result.
bytes read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), {});
}

// Each test writes inputs under root_, runs par2 create there, reads the .par2 files back with the
// reader and compares what it finds with inputs_.
class Par2Interop : public TempFolder {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns before TempFolder::SetUp, so the base setup does not run when par2 is
    // absent.
    if (!fs::exists(kPar2)) GTEST_SKIP() << "par2 is not installed";
    TempFolder::SetUp();
  }

  // name (UTF-8, '/' between folders) -> content
  void make_inputs(const std::map<std::string, bytes>& files) {
    inputs_ = files;
    for (const auto& [name, content] : files) {
      // Going through u8string makes the name's bytes be taken as UTF-8. A '/' in the name becomes
      // a nested folder, which create_directories makes first.
      const fs::path path = root_ / fs::path(std::u8string(name.begin(), name.end()));
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
  }

  void par2_create(const std::string& args) {
    // Running from root_ makes par2 record names relative to it. Output is discarded, so a nonzero
    // exit is shown only through the command in the failure message.
    const std::string command =
        "cd '" + root_.string() + "' && " + kPar2.string() + " create -q -q " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The recovery files par2 wrote, by name.
  std::vector<fs::path> recovery_files() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(root_)) {
      // Only files with the .par2 extension count.
      if (entry.path().extension() == ".par2") out.push_back(entry.path());
    }
    // directory_iterator has no set order; sorting fixes each file's index, which read() uses as
    // its file number and expect_exponents compares with block.file.
    std::sort(out.begin(), out.end());
    return out;
  }

  par2_collection read(const std::vector<fs::path>& files) {
    par2_collection sets;
    // File i is read as file number i. EXPECT rather than ASSERT lets every file be checked even
    // after one fails.
    for (size_t i = 0; i < files.size(); ++i) {
      par2_scan_counts counts;
      EXPECT_TRUE(par2_read_file(sets, uint32_t(i), files[i].u16string(), counts));
      EXPECT_EQ(counts.damaged + counts.truncated + counts.bad_length, 0u) << files[i];
    }
    return sets;
  }

  // Every non-empty input is a recoverable file of the set with the right
  // description and slice checksums; the set has no other files.
  void expect_inputs(const par2_set& set, uint64_t slice_size) {
    ASSERT_TRUE(set.has_main);
    EXPECT_TRUE(set.main_id_is_body_md5);
    EXPECT_EQ(set.main.slice_size, slice_size);
    EXPECT_FALSE(set.creator.empty());
    const par2_layout layout = par2_set_layout(set);
    EXPECT_TRUE(layout.complete);
    // Layout files are indexed by their description's name, so each input can be looked up. Every
    // file must be recoverable and described.
    std::map<std::string, const par2_layout_file*> by_name;
    for (const par2_layout_file& file : layout.files) {
      EXPECT_TRUE(file.recoverable);
      ASSERT_NE(file.description, nullptr);
      by_name[file.description->name] = &file;
    }
    uint64_t slices = 0;
    for (const auto& [name, content] : inputs_) {
      if (content.empty()) {
        EXPECT_EQ(by_name.count(name), 0u) << name << ": par2 leaves empty files out";
        continue;
      }
      ASSERT_EQ(by_name.count(name), 1u) << name;
      const par2_layout_file& file = *by_name[name];
      EXPECT_EQ(file.description->length, content.size());
      EXPECT_EQ(file.description->md5, md5_of(content));
      // The MD5 of the first 16384 bytes, or of the whole file when it is shorter.
      EXPECT_EQ(file.description->md5_16k,
                md5_of({content.data(), std::min<size_t>(content.size(), 16384)}));
      // Ceiling division; for example, 5000 bytes at 512 give 10 slices, the last holding 392
      // bytes.
      const uint64_t count = (content.size() + slice_size - 1) / slice_size;
      ASSERT_EQ(file.checksums->slices.size(), count) << name;
      for (uint64_t i = 0; i < count; ++i) {
        // The last slice is zero-padded to slice_size, and its checksums cover the padding.
        bytes slice(slice_size, 0);
        const size_t n = std::min<size_t>(slice_size, content.size() - i * slice_size);
        std::copy_n(content.begin() + ptrdiff_t(i * slice_size), n, slice.begin());
        EXPECT_EQ(file.checksums->slices[i].md5, md5_of(slice)) << name << " slice " << i;
        // CRC-32 with all-ones start and a final inversion.
        EXPECT_EQ(file.checksums->slices[i].crc32, ~crc32_update(0xFFFFFFFFu, slice.data(), slice.size()))
            << name << " slice " << i;
      }
      slices += count;
    }
    // Described files plus empty inputs must equal all inputs, so the set describes no file the
    // test did not make.
    EXPECT_EQ(by_name.size() + std::count_if(inputs_.begin(), inputs_.end(),
                                             [](const auto& f) { return f.second.empty(); }),
              inputs_.size());
    EXPECT_EQ(layout.input_slices, slices);
  }

  // Each recovery block lies in the file whose name ".volF+N" covers its
  // exponent, holds slice_size bytes of data, and every exponent of the
  // names is there.
  void expect_exponents(const par2_set& set, const std::vector<fs::path>& files,
                        uint64_t slice_size) {
    // Captures F and N of a name ending ".volF+N.par2". For example, "x.vol03+04.par2" promises
    // exponents 3 to 6 in that file.
    const std::regex vol(R"(\.vol(\d+)\+(\d+)\.par2$)");
    std::map<uint32_t, uint32_t> expected;  // exponent -> file
    for (size_t i = 0; i < files.size(); ++i) {
      std::smatch m;
      const std::string name = files[i].filename().string();
      // A name without this pattern, such as the index file, promises no exponents.
      if (!std::regex_search(name, m, vol)) continue;
      const uint32_t first = uint32_t(std::stoul(m[1])), count = uint32_t(std::stoul(m[2]));
      for (uint32_t e = first; e < first + count; ++e) expected[e] = uint32_t(i);
    }
    std::map<uint32_t, uint32_t> found;
    // Maps each exponent found to the file number that held it. The block's data must be one slice
    // long and lie wholly inside that file.
    for (const auto& [exponent, block] : set.recovery) {
      found[exponent] = block.file;
      EXPECT_EQ(block.data_length, slice_size);
      EXPECT_LE(block.data_offset + block.data_length, fs::file_size(files[block.file]));
    }
    // Map equality rules out a missing exponent, an extra one and one in the wrong file.
    EXPECT_EQ(found, expected);
    EXPECT_EQ(set.recovery_duplicates, 0u);
  }

  // The names and contents of the last make_inputs call, which expect_inputs checks against.
  std::map<std::string, bytes> inputs_;
};

TEST_F(Par2Interop, FlatSetWithVolumeFiles) {
  make_inputs({{"a.bin", pseudo_random(5000, 1)},
               {"b.txt", bytes(300, 'b')},
               {"c.dat", pseudo_random(1024, 2)},
               {"big.bin", pseudo_random(20000, 3)}});
  // Slices of 512 bytes, 7 recovery blocks spread over 3 volume files, so the index plus three
  // volumes make the 4 files expected.
  par2_create("-s512 -c7 -n3 set.par2 a.bin b.txt c.dat big.bin");
  const std::vector<fs::path> files = recovery_files();
  ASSERT_EQ(files.size(), 4u);
  const par2_collection sets = read(files);
  ASSERT_EQ(sets.sets.size(), 1u);
  expect_inputs(sets.sets[0], 512);
  expect_exponents(sets.sets[0], files, 512);
  // Every file number read belongs to set 0.
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(par2_set_of_file(sets, uint32_t(i)), 0);
}

TEST_F(Par2Interop, RecursedFolderWithEmptyAndUnicodeNames) {
  make_inputs({{"top.bin", pseudo_random(3000, 4)},
               {"sub/inner.bin", pseudo_random(700, 5)},
               {"sub/empty", {}},
               {"sub/na\xc3\xafve \xc3\xbc \xe4\xb8\xad.txt", bytes(33, 'u')}});
  // -R recurses into "." and -f5 makes the first exponent 5. The empty file and the UTF-8 name go
  // through the same checks as the others.
  par2_create("-s256 -c3 -n1 -f5 -R set.par2 .");
  const std::vector<fs::path> files = recovery_files();
  const par2_collection sets = read(files);
  ASSERT_EQ(sets.sets.size(), 1u);
  expect_inputs(sets.sets[0], 256);
  expect_exponents(sets.sets[0], files, 256);
  // The first entry of the recovery blocks has exponent 5, as -f5 asks.
  EXPECT_EQ(sets.sets[0].recovery.begin()->first, 5u);
}

// One byte changed in a packet costs that packet alone: the scan counts it
// damaged and finds every other packet of the file.
TEST_F(Par2Interop, DamagedByteLosesOnlyItsPacket) {
  make_inputs({{"a.bin", pseudo_random(4000, 6)}, {"b.bin", pseudo_random(2500, 7)}});
  par2_create("-s512 -c2 -n1 set.par2 a.bin b.bin");
  const fs::path index = root_ / "set.par2";
  // The unchanged index is kept so one byte can be changed in a copy.
  const bytes intact = read_all(index);

  // Find the description of b.bin and spoil a byte of its name.
  par2_collection before;
  par2_scan_counts counts;
  uint64_t target = 0, packets_before = 0;
  // Each packet is also added to `before` as file 0, which later maps the undescribed file ID back
  // to its name.
  ASSERT_TRUE(par2_scan_bytes(intact, [&](const par2_packet_view& p) {
    ++packets_before;
    par2_add_packet(before, 0, p);
    // The name starts at body offset 56, after file ID, MD5, MD5-16k and length (16+16+16+8). Of
    // the two inputs, only b.bin starts with 'b'.
    if (p.type == par2_type::file_description && p.body.size() > 56 && p.body[56] == 'b') target = p.offset;
  }, counts));
  // Zero marks "not found".
  ASSERT_NE(target, 0u);
  bytes damaged = intact;
  // The packet's start plus the 64-byte header plus 56 is the name's first byte. Changing it
  // breaks that packet's MD5 and no other packet's.
  damaged[size_t(target) + 64 + 56] = 'x';
  std::ofstream(index, std::ios::binary)
      .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));

  par2_collection after;
  counts = {};
  ASSERT_TRUE(par2_read_file(after, 0, index.u16string(), counts));
  EXPECT_EQ(counts.damaged, 1u);
  // Exactly one packet is lost; every other packet is still found.
  EXPECT_EQ(counts.packets, packets_before - 1);
  ASSERT_EQ(after.sets.size(), 1u);
  const par2_layout layout = par2_set_layout(after.sets[0]);
  // Both files stay in the layout. b.bin's ID is still known, although its description is gone.
  ASSERT_EQ(layout.files.size(), 2u);
  size_t described = 0;
  for (const par2_layout_file& file : layout.files) {
    if (file.description == nullptr) {
      EXPECT_EQ(file.state, par2_file_state::no_description);
      EXPECT_EQ(before.sets[0].descriptions.at(file.id).name, "b.bin");
    } else {
      ++described;
      EXPECT_EQ(file.description->name, "a.bin");
      EXPECT_EQ(file.state, par2_file_state::complete);
    }
  }
  EXPECT_EQ(described, 1u);
  EXPECT_EQ(after.sets[0].descriptions.size(), 1u);
  // Both slice-checksum packets survive; only a description was lost.
  EXPECT_EQ(after.sets[0].checksums.size(), 2u);

  // The recovery file repeats the description: with it the set is whole again.
  std::vector<fs::path> files = recovery_files();
  // The index was read as file 0, so the volume files take numbers from 1. The copies of the
  // description they hold complete the set.
  files.erase(std::find(files.begin(), files.end(), index));
  for (size_t i = 0; i < files.size(); ++i) {
    par2_scan_counts c;
    EXPECT_TRUE(par2_read_file(after, uint32_t(i + 1), files[i].u16string(), c));
  }
  EXPECT_TRUE(par2_set_layout(after.sets[0]).complete);
}

// The slice checksums par2 writes find the file's slices, the tail one
// included, after bytes were put in front of the file.
TEST_F(Par2Interop, ChecksumsFindTheSlicesOfAShiftedFile) {
  // 5*512+77 = 2637 bytes give 6 slices, the last holding 77 bytes.
  const bytes content = pseudo_random(5 * 512 + 77, 8);
  make_inputs({{"a.bin", content}});
  par2_create("-s512 -c1 -n1 set.par2 a.bin");
  const par2_collection sets = read(recovery_files());
  ASSERT_EQ(sets.sets.size(), 1u);
  const par2_layout layout = par2_set_layout(sets.sets[0]);
  ASSERT_EQ(layout.files.size(), 1u);
  const par2_layout_file& file = layout.files[0];
  ASSERT_NE(file.checksums, nullptr);
  ASSERT_NE(file.description, nullptr);

  std::vector<par2_slice_wanted> wanted;
  for (size_t i = 0; i < file.checksums->slices.size(); ++i)
    wanted.push_back({file.checksums->slices[i], std::min<uint64_t>(512, file.description->length - i * 512)});
  bytes shifted = pseudo_random(3, 9);
  // Three bytes in front move slice i to offset 3 + 512*i.
  shifted.insert(shifted.end(), content.begin(), content.end());

  // UINT64_MAX marks a slice the search never reported.
  std::vector<uint64_t> offsets(wanted.size(), UINT64_MAX);
  const par2_read_fn read_bytes = [&](uint64_t offset, uint8_t* out, size_t count) {
    // Returns fewer bytes than asked near the end of the data.
    const size_t n = size_t(std::min<uint64_t>(count, shifted.size() - offset));
    std::copy_n(shifted.begin() + ptrdiff_t(offset), n, out);
    return n;
  };
  EXPECT_EQ(par2_slice_search(shifted.size(), read_bytes, 512, wanted,
                              [&](const par2_slice_found& f) { offsets[f.slice] = f.offset; }),
            par2_search_status::done);
  // Each slice, the short last one included, is found at its shifted offset, and the search
  // reports done.
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], 3 + 512 * i) << "slice " << i;
}

}  // namespace
