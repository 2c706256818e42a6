#include "verify/verdict.h"

#include "common/console.h"
#include "common/exit_codes.h"
#include "verify/damage_summary.h"

namespace {

verdict need_more(int64_t blocks, uint32_t damage) {
  verdict result{verdict_kind::need_more, int32_t(blocks), false, kExitTooFewBlocks};
  // Files complete in content, or with all their slices, mend without blocks.
  result.partially = (damage & (kDamageSelfRestorable | kDamageCountMask)) != 0;
  return result;
}

}  // namespace

verdict decide_verdict(const verdict_counts& counts, bool use_damaged) {
  // In 64 bits: the counts come from a set that may be hostile.
  const int64_t r = counts.recovery_avail, lost = counts.source_lost;
  const int64_t pr = counts.recovery_partial;
  const int64_t partial = int64_t(counts.source_partial) + pr;
  if (lost == 0 && counts.damage == 0) return {verdict_kind::complete, 0, false, kExitSuccess};
  if (!use_damaged) {
    if (lost <= r) return {verdict_kind::ready, 0, false, kExitRepairable};
    return need_more(lost - r, counts.damage);
  }
  if (lost + partial <= r) return {verdict_kind::ready, 0, false, kExitRepairable};
  if (partial <= 0 || (r - lost < 3 && r - lost - pr < 2))
    return need_more(lost - r + partial, counts.damage);
  // The intact blocks left over after the lost ones, against the damaged data.
  const int64_t spare = r - lost - pr < 2 ? 2 : r - lost - pr;
  const int64_t chance = spare * 100 / partial;
  return {verdict_kind::chance, int32_t(chance < 1 ? 1 : chance), false, kExitRepairable};
}

void print_verdict(const verdict& result) {
  switch (result.kind) {
    case verdict_kind::complete: print("All Files Complete\n"); break;
    case verdict_kind::ready: print("Ready to repair\n"); break;
    case verdict_kind::need_more:
      print("Need %d more block\n", result.number);
      if (result.partially) print("Try to repair partially\n");
      break;
    case verdict_kind::chance: print("Try to repair with %d%% chance\n", result.number); break;
  }
}
