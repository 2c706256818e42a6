// The set written does not depend on the number of processors: files hashed
// one at a time or several at once, recovery blocks coded on one thread or
// many, give the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/run_context.h"
#include "create/block_planning.h"
#include "create/closing_packets.h"
#include "create/common_packets.h"
#include "create/create_recovery_set.h"
#include "create_support.h"

namespace {

using create_test::InputFolder;

class ThreadCount : public InputFolder {
 protected:
  // Every file of the set by name, with its bytes.
  std::map<std::string, std::string> created(int cpus, bool par2) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().extension() != ".bin") std::filesystem::remove(entry.path());
    run.machine.cpu_count = cpus;
    plan.options.par2 = par2;
    EXPECT_EQ(create_recovery_set(plan, u""), run_status::ok) << cpus << " threads";
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().extension() != ".bin")
        files[entry.path().filename().string()] = create_test::read_file(entry.path());
    return files;
  }
};

TEST_F(ThreadCount, SameSetOnOneToEightThreads) {
  // Unequal files, so that hashing threads finish out of order: empty, one
  // piece, many pieces, short tails.
  const size_t sizes[] = {300000, 0, 1000, 70001, 5, 131072, 200003};
  for (size_t i = 0; i < std::size(sizes); ++i)
    add(std::string{'f', static_cast<char>('0' + i)} + ".bin",
        create_test::random_bytes(sizes[i], 100 + i));
  plan.source_count = 60;
  plan.recovery_count = -40;
  ASSERT_EQ(plan_recovery_set(plan), run_status::ok);
  for (bool par2 : {false, true}) {
    const std::map<std::string, std::string> one = created(1, par2);
    ASSERT_GE(one.size(), 2u);
    for (int cpus : {2, 3, 8}) EXPECT_TRUE(created(cpus, par2) == one) << cpus << " threads";
  }
}

// Files that come up short: the one first in index order is named, though
// a later one fails first.
TEST_F(ThreadCount, FirstFailingFileInIndexOrderIsReported) {
  file_entry files[] = {add("a.bin", std::string(3000000, 'a')), add("b.bin", std::string(10, 'b'))};
  files[0].size = 4000000;
  files[1].size = 100000;
  plan.total_size = files[0].size + files[1].size;
  plan.slice_size = 65536;
  plan.slice_count = 62 + 2;  // the packet buffer is sized by the planned slices
  plan.recovery_count = 1;
  for (int cpus : {1, 2}) {
    console_.take();
    run.machine.cpu_count = cpus;
    std::vector<uint8_t> out(static_cast<size_t>(common_packets_bound(plan)));
    uint32_t set_id = 0;
    uint64_t length = 0;
    EXPECT_EQ(build_common_packets(plan, out.data(), set_id, files, length), run_status::error);
    EXPECT_EQ(console_.text(), "\n  0% : calculate checksum\rthread_read 65536\nfile_hash_crc, a.bin\n")
        << cpus << " threads";
  }
}

}  // namespace
