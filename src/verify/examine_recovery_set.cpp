#include "verify/examine_recovery_set.h"

#include <memory>
#include <new>
#include <optional>
#include <string>

#include "cache/verification_cache.h"
#include "checksum/crc.h"
#include "common/console.h"
#include "common/memory_budget.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "common/test_hook.h"
#include "set/file_table.h"
#include "set/main_packet.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"
#include "verify/check_empty_file.h"
#include "verify/check_flags.h"
#include "verify/check_input_file.h"
#include "verify/check_recovery_files.h"
#include "verify/checks_ahead.h"
#include "verify/damage_summary.h"
#include "verify/match_lost_slices.h"
#include "verify/report_lines.h"
#include "verify/search_additional_files.h"
#include "verify/search_scope.h"

namespace {

// A name that leaves room in a path for what follows it in a work file's.
constexpr size_t kNameRoom = 1016;

using buffer_ptr = std::unique_ptr<uint8_t[]>;

// Finds the Main packet among the PAR files, reads the descriptions and
// lays out the tables.
run_status read_set(recovery_set& set, uint8_t* buffer, std::u16string& comment, int flags,
                    const repair_steps* repair) {
  bool found = false;
  if (const run_status read = read_main_packet(set, buffer, flags, found); read != run_status::ok)
    return read;
  if (!found) {
    print("valid file is not found\n");
    return run_status::error;
  }
  if (allocate_file_table(set) != run_status::ok) return run_status::error;
  verification_cache& cache = cache_of(set);
  // A recent result of the cache replaces reading the packets.
  const bool cached = cache_open(cache, set) == 1 && cache_load_set(cache, set, comment) == 0;
  if (!cached) {
    std::string creator;
    if (const run_status read =
            read_set_packets(set, buffer, creator, comment, flags | kSanitizeNames);
        read != run_status::ok)
      return read;
    cache_store_set_text(cache, creator, comment);
  }
  for (const file_entry& file : set.files.span()) {
    if (file.name < 0) {
      print("missing file packet\n");
      return run_status::error;
    }
    if (name_at(set.names, file.name).size() + set.run->base_dir.size() >= kNameRoom) {
      print("filename is too long\n");
      return run_status::error;
    }
  }
  if (const int32_t twice = file_named_twice(set.files.span(), set.names); twice >= 0) {
    const int32_t name = set.files[size_t(twice)].name;
    print_with_path("filename is duplicated, %s\n", name_at(set.names, name));
    return run_status::error;
  }
  cache_store_files(cache, set);
  if (layout_slices(set) != 0) {
    print("slice count is too large\n");
    return run_status::error;
  }
  if (repair != nullptr) {
    if (const run_status opened = repair->open_sink(set); opened != run_status::ok) return opened;
  }
  if (allocate_slice_tables(set) != run_status::ok) return run_status::error;
  build_slice_tables(set);
  return run_status::ok;
}

// Every non-empty file needs its slice checksums: from its packets, else
// from the cache.
run_status require_checksums(recovery_set& set) {
  for (const file_entry& file : set.files.span()) {
    if (file.checksums != packet_read::none) continue;
    if (cache_load_checksums(cache_of(set), set) == 0) return run_status::ok;
    print("missing checksum packet\n");
    return run_status::error;
  }
  cache_store_checksums(cache_of(set), set);
  return run_status::ok;
}

// Keeps the recovery blocks that may be used: intact ones, and with /ld
// damaged ones of a class it accepts. Prints their counts. Without any, the
// table goes, except in a repair with /ld, whose decoder still wants it.
void settle_recovery_blocks(recovery_set& set, int32_t threshold, bool repairing,
                            verdict_counts& counts) {
  for (recovery_entry& block : set.recovery.span()) {
    const int32_t damage = block.state.damage;
    if (damage == 0) continue;
    if (threshold > 0 && damage >= threshold) {
      ++counts.recovery_partial;
    } else {
      block.state = {};
    }
  }
  for (const recovery_entry& block : set.recovery.span())
    counts.recovery_avail += block.state.held();
  if (counts.recovery_avail == 0 && !(repairing && threshold > 0)) set.recovery.reset();
  print("\nRecovery Slice count\t: %d\n", set.parameters.recovery_count);
  print("Recovery Slice avail\t: %d", counts.recovery_avail);
  if (counts.recovery_partial > 0) print(" (partial : %d)", counts.recovery_partial);
  print("\n");
}

// The 3-slice buffer of the fast search, or null when the simple search
// is to be used.
buffer_ptr search_buffer(const recovery_set& set, int level) {
  const uint64_t bytes = 3 * uint64_t(set.parameters.slice_size);
  const run_context& run = *set.run;
  if ((level == 1 && run.external_files.empty()) ||
      bytes > memory_budget(run.machine.memory_eighths))
    return nullptr;
  return buffer_ptr(new (std::nothrow) uint8_t[size_t(bytes)]);
}

// Checks every input file in order, adding each to the damage summary.
// make_work is repair's, or null.
run_status check_input_files(recovery_set& set, uint8_t* buffer, int flags,
                             work_file_maker make_work, search_scope& scope,
                             uint32_t& damage) {
  print("\nInput File Slice count\t: %d\n", set.parameters.slice_count);
  print("Source Block count\t: %d\n", set.parameters.source_count);
  print("\nInput File count: %d\n", set.parameters.file_count);
  print("         size  slice/   max status   :  file name\n");
  console_flush();
  const size_t count = size_t(set.parameters.file_count);
  std::unique_ptr<ahead_check[]> checks(new (std::nothrow) ahead_check[count]);
  std::unique_ptr<ahead_search[]> searches(new (std::nothrow) ahead_search[count]);
  if (!checks || !searches) {
    print("malloc, %d\n", static_cast<int>((sizeof(ahead_check) + sizeof(ahead_search)) * count));
    return run_status::error;
  }
  const bool searches_ahead = may_search_ahead(set, flags);
  for (int32_t f = 0; f < set.parameters.file_count; ++f)
    plan_input_check(f, flags, make_work, searches_ahead, set, checks[size_t(f)],
                     searches[size_t(f)]);
  // Every line of the checks is printed here, in file order.
  const reporter console;
  const auto finished = [&](size_t i) {
    reach_step("checking");
    if (const run_status keys = check_keys(); keys != run_status::ok) return keys;
    const int32_t f = static_cast<int32_t>(i);
    const file_entry& file = set.files[i];
    const std::string shown = console_text(name_at(set.names, file.name));
    const run_status result =
        file.size == 0 ? check_empty_file(shown, f, set, scope, console)
                       : check_input_file(buffer, shown, f, flags, make_work, checks[i], set,
                                          scope, console, &searches[i]);
    if (result != run_status::ok) return result;
    add_to_damage_summary(damage, file);
    console_flush();
    return run_status::ok;
  };
  return check_ahead(set, std::span(checks.get(), count), finished);
}

// The slices and source blocks available, after matching lost slices with
// identical ones; fills the source counts of the verdict.
void count_available(examination& out, int32_t found) {
  recovery_set& set = out.set;
  verdict_counts& counts = out.counts;
  const set_parameters& parameters = set.parameters;
  // A partially damaged slice counts as found, yet an intact twin of it is
  // still worth matching: count the lost by how slices are available, and
  // the found again after the matching.
  const int32_t lost = parameters.slice_count - count_slices(set, &slice_state::available);
  if ((out.flags & kSimpleSearch) == 0 && parameters.slice_size > kRestorableLength && lost > 0) {
    out.match = match_lost_slices(lost, set.slices.span());
    if (out.match > 0) {
      print("\nInput File Slice match\t: %d\n", out.match);
      found = count_slices(set, &slice_state::held);
    }
  }
  if (has_self_restorable_file(set)) {
    counts.damage |= kDamageSelfRestorable;
    out.match |= kDamageSelfRestorable;
  }
  const int32_t partial = out.threshold > 0 ? count_slices(set, &slice_state::damaged) : 0;
  print("\nInput File Slice avail\t: %d", found);
  if (partial > 0) print(" (partial : %d)", partial);
  print("\nInput File Slice lost\t: %d\n", parameters.slice_count - found);

  out.source_avail = parameters.source_count;
  if (parameters.slice_size > kRestorableLength)
    out.source_avail = count_source_blocks(counts.source_partial, set, out.threshold > 0);
  print("Source Block avail\t: %d", out.source_avail);
  if (counts.source_partial > 0) print(" (partial : %d)", counts.source_partial);
  counts.source_lost = parameters.source_count - out.source_avail;
  print("\nSource Block lost\t: %d\n\n", counts.source_lost);
}

// The lost slices in the external files and, at levels 2 and 3, in the
// other files of the base directory.
run_status search_elsewhere(recovery_set& set, uint8_t* buffer, int level, const examination& out,
                            search_scope& scope, int32_t& found) {
  if ((set.run->external_files.empty() && (level & 2) == 0) ||
      set.parameters.slice_size <= kRestorableLength ||
      found + out.counts.recovery_avail >= set.parameters.slice_count || buffer == nullptr)
    return run_status::ok;
  std::optional<int32_t> total;
  const run_status searched =
      search_additional_files(buffer, out.counts.recovery_avail, out.flags, set, scope, reporter(),
                              total);
  if (searched != run_status::ok) return searched;
  if (total && *total >= found) {
    print("\nInput File Slice extra\t: %d\n", *total - found);
    found = *total;
  }
  return run_status::ok;
}

}  // namespace

run_status examine_recovery_set(const run_context& run, std::u16string& comment, int level,
                         const repair_steps* repair, examination& out) {
  crc_tables_init();
  recovery_set& set = out.set;
  set.run = &run;
  set.cache = &out.cache;
  out.flags = level | (repair != nullptr ? kRepairRun : 0);
  if (const run_status found = search_par_files(set.par, run); found != run_status::ok)
    return found;
  {
    buffer_ptr buffer(new (std::nothrow) uint8_t[kReadBufferBytes]);
    if (!buffer) {
      print("malloc, %d\n", static_cast<int>(kReadBufferBytes));
      return run_status::error;
    }
    if (const run_status read = read_set(set, buffer.get(), comment, out.flags, repair);
        read != run_status::ok)
      return read;
    print("\nPAR File count\t: %d\n", set.par.par_count);
    print("         size  packet  slice status   :  file name\n");
    console_flush();
    recovery_sink* sink = repair != nullptr ? repair->sink : nullptr;
    if (const run_status checked = check_recovery_files(set, buffer.get(), sink);
        checked != run_status::ok)
      return checked;
  }
  if (const run_status required = require_checksums(set); required != run_status::ok)
    return required;
  if (repair != nullptr) repair->sink_filled();
  out.threshold = run.partial_limit;
  settle_recovery_blocks(set, out.threshold, repair != nullptr, out.counts);

  if (repair != nullptr) repair->clear_leftovers(set);
  buffer_ptr search = search_buffer(set, level);
  if (!search) out.flags |= kSimpleSearch;
  int32_t found = 0;
  {
    // The lookups of the searches, kept while the input files are checked
    // and the other files searched; the recovery files' list changes after.
    search_scope scope(set);
    const work_file_maker make_work = repair != nullptr ? repair->make_work_file : nullptr;
    if (const run_status checked = check_input_files(set, search.get(), out.flags, make_work,
                                                     scope, out.counts.damage);
        checked != run_status::ok)
      return checked;
    found = count_slices(set, &slice_state::held);
    print("\nInput File Slice found\t: %d\n", found);
    if (const run_status searched = search_elsewhere(set, search.get(), level, out, scope, found);
        searched != run_status::ok)
      return searched;
  }
  set.par.paths.clear();
  search.reset();
  count_available(out, found);
  return run_status::ok;
}
