// Option /ld: slices that the searches did not find are taken from where
// their found neighbours show they lie in the searched file, with a damage
// class for how sure that place is (verify/partial_placement.h). They stay
// lost for the searches and the matching of identical slices, but count as
// found (and partial) in the report, and repair's decoder for damaged data
// reads them as data that may hold errors. In repair their bytes are copied
// into the work file at the slice's place.
//
// Each step reads the places (found_at) of the slices the search of the
// searched file has just found, and clears them afterwards, so that places
// in one searched file never serve another. A failed copy is told to out.
#pragma once

#include <cstdint>

#include "common/reporter.h"
#include "platform/platform.h"

struct recovery_set;
class work_files;

// After a search of `searched` (size bytes) that found slices of input file
// `file`: classes its lost slices by their found neighbours. work is repair's
// work file of that input file, or null. The number of slices given a class.
int infer_partial_slices(int32_t file, platform::File& searched, platform::File* work,
                         int64_t size, recovery_set& set, const reporter& out);

// After a search of `searched` that found none of the slices of input file
// `file`: when it has the recorded size, its lost slices are taken as they
// lie, as the least sure class (a file of one slice a little surer). The
// number of slices given a class.
int assume_in_place(int32_t file, platform::File& searched, platform::File* work, int64_t size,
                    recovery_set& set, const reporter& out);

// After a search of `searched` for the slices of every input file: the rules
// of infer_partial_slices for the lost slices of every input file. In repair
// (owners given) each slice's bytes go into its own input file's work file.
// The number of slices given a class.
int infer_partial_slices_all(platform::File& searched, int64_t size, work_files* owners,
                             recovery_set& set, const reporter& out);

// What a search of input file `file` found plus, with /ld, the slices
// classed by infer_partial_slices (found > 0) or assume_in_place (found 0).
int add_partial_slices(int found, int32_t file, platform::File& searched, platform::File* work,
                       int64_t size, recovery_set& set, const reporter& out);
