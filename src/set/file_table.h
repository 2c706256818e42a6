// The file table of a recovery set: one file_entry per input file, indexed
// by the file index, and the operations that fill it from file description
// packets. Names live in the set's name table (a packed name list); an
// entry holds the offset of its name there.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/name_list.h"
#include "common/run_status.h"
#include "format/bodies.h"
#include "set/file_entry.h"

// Longest name taken from a description, in bytes.
inline constexpr size_t kDescriptionNameBytes = 3071;

// Whether a set of file_count files is worth a file table when its PAR
// files hold par_bytes: each file needs a description packet of its own
// there. Up to 65536 files (a table the size of the read buffer) are
// always allowed, so that a damaged file still shows the files it lost
// track of.
bool file_count_describable(uint32_t file_count, uint64_t par_bytes);

// Takes a parsed file description into its entry unless the entry already
// holds a better one: an intact packet replaces anything but an intact
// description, a corrected one only fills an entry that has no description
// or no usable name. A name that is not UTF-8 or too long for a path leaves
// the entry without a usable name (kNameNotUtf8). `intact` counts the entries
// with an intact description.
// 0, or 1 when the name table cannot grow.
int store_file_description(std::span<file_entry> files, NameList& names,
                           const file_description& desc, bool corrected, int& intact);

// Gives entry index the name (replacing its old one) or, with an empty
// optional name, no name. Names behind a removed one move down, and every
// offset that pointed behind it is lowered. 0, or 1 when the table cannot grow.
int set_entry_name(std::span<file_entry> files, NameList& names, size_t index,
                   std::u16string_view name);
void drop_entry_name(std::span<file_entry> files, NameList& names, size_t index);

// The index of a file whose name another file of the table has too (by the
// same-file rule of names_equal), or -1. A set that names one file twice
// would have each description's data written over the other's.
int32_t file_named_twice(std::span<const file_entry> files, const NameList& names);

// Makes every present name usable as a path below the base directory,
// printing what it changed. An error when a name cannot be made valid (the
// others are still made usable).
run_status sanitize_file_names(std::span<file_entry> files, NameList& names);
