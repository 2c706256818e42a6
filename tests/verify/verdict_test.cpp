// The verdict arithmetic, with and without /ld.
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "verify/damage_summary.h"
#include "verify/verdict.h"

namespace {

// One row of the table: the counts passed to decide_verdict, the mode, and the exact output and
// exit code expected for them.
struct Case {
  const char* what;
  verdict_counts counts;   // R, Pr, Ps, L, D
  // True for rows run as with /ld; the second row shows it changes nothing when no block is lost.
  bool use_damaged;
  // The whole text print_verdict writes, line breaks included, since some verdicts print a second
  // line.
  const char* printed;
  int exit_code;
};

// Across every row here, a complete set exits 0, "Ready" or a chance verdict exits 4, and "Need"
// exits 12.
const Case kCases[] = {
    {"nothing lost, nothing to do", {0, 0, 0, 0, 0}, false, "All Files Complete\n", 0},
    {"nothing lost, with /ld", {3, 1, 2, 0, 0}, true, "All Files Complete\n", 0},
    {"only an appended file", {0, 0, 0, 0, 1}, false, "Ready to repair\n", 4},
    {"as many blocks as lost", {5, 0, 0, 5, kDamageRebuild}, false, "Ready to repair\n", 4},
    {"one block short", {4, 0, 0, 5, kDamageRebuild}, false, "Need 1 more block\n", 12},
    {"short, but a file has all its slices", {4, 0, 0, 5, kDamageRebuild | kDamageSelfRestorable},
     false, "Need 1 more block\nTry to repair partially\n", 12},
    {"short, but a misnamed file", {0, 0, 0, 2, kDamageRebuild | 1}, false,
     "Need 2 more block\nTry to repair partially\n", 12},
    {"/ld: partial data fits", {10, 2, 3, 5, kDamageRebuild}, true, "Ready to repair\n", 4},
    {"/ld: 50% chance", {10, 2, 4, 5, kDamageRebuild}, true, "Try to repair with 50% chance\n", 4},
    {"/ld: too few spare blocks", {6, 0, 2, 5, kDamageRebuild}, true, "Need 1 more block\n", 12},
    {"/ld: nothing partial", {4, 0, 0, 5, kDamageRebuild}, true, "Need 1 more block\n", 12},
    {"/ld: no intact spare block, counted as 2", {8, 4, 1, 4, kDamageRebuild}, true,
     "Try to repair with 40% chance\n", 4},
    {"/ld: a chance below 1% shows as 1%", {6, 3, 997, 2, kDamageRebuild}, true,
     "Try to repair with 1% chance\n", 4},
};

// All rows share one test, so each expectation streams the row's what text to name the failing
// case.
TEST(Verdict, EveryCase) {
  for (const Case& c : kCases) {
    const verdict result = decide_verdict(c.counts, c.use_damaged);
    // A fresh capture for each row, so every comparison sees only that row's printed text.
    ConsoleCapture console;
    print_verdict(result);
    EXPECT_EQ(console.text(), c.printed) << c.what;
    // The exit code comes from the returned verdict; no process is run.
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
  }
}

}  // namespace
