/*
 * Runs the verify command: examines the set with no work-file maker, returns the examination's
 * exit code if it stopped short, and otherwise decides, prints and returns the verdict.
 */
#include "verify/verify_recovery_set.h"

#include "cache/verification_cache.h"
#include "common/exit_codes.h"
#include "verify/examine_recovery_set.h"
#include "verify/verdict.h"

int verify_recovery_set(const run_context& run, std::u16string& comment, int level) {
  examination done;
  // Declared before the examination, so it is destroyed with the cache on either return.
  const cache_closer closer(done.cache);
  if (const run_status examined = examine_recovery_set(run, comment, level, nullptr, done);
      examined != run_status::ok)
    return exit_code(examined);
  const verdict result = decide_verdict(done.counts, done.threshold > 0);
  print_verdict(result);
  return result.exit_code;
}
