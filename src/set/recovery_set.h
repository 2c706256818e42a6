// One recovery set as the readers find it: its parameters, the PAR files
// that may hold its packets, the names and descriptions of its input files,
// and the slice, source block and recovery block tables. The commands own
// it and pass it along, with the run that reads it.
#pragma once

#include <string>

#include "common/name_list.h"
#include "common/run_context.h"
#include "common/run_status.h"
#include "set/file_table.h"
#include "set/owned_table.h"
#include "set/par_files.h"
#include "set/set_parameters.h"
#include "set/slice_tables.h"

struct verification_cache;

struct recovery_set {
  // The run that reads the set: its recovery file, base directory, external
  // files and options.
  const run_context* run = nullptr;
  set_parameters parameters;
  ParFileList par;
  NameList names;                        // input file names relative to the base directory
  OwnedTable<file_entry> files;          // file_count entries, by file index
  OwnedTable<slice_entry> slices;        // slice_count entries
  OwnedTable<block_entry> blocks;        // source_count entries
  OwnedTable<recovery_entry> recovery;   // recovery_count entries
  // Repair: the path of the work file made in this run for each input file,
  // by file index; empty while there is none (never made, installed,
  // moved on or deleted).
  OwnedTable<std::u16string> work_names;
  // The verification cache of the verify or repair run that reads the set;
  // none in the other commands.
  verification_cache* cache = nullptr;
};

// Allocates the file table for file_count entries, each as file_entry's
// defaults leave it (no name, no description), and no work file names. An
// error after "malloc, %d".
run_status allocate_file_table(recovery_set& set);

// Allocates the slice, source block and recovery block tables for the
// counts of layout_slices, every entry as its defaults leave it (nothing
// found yet). An error after "malloc, %d".
run_status allocate_slice_tables(recovery_set& set);
