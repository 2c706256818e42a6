// Which kind of recovery set the file named on the command line holds: one
// of trelka's own, one that a PAR2 tool wrote, or none. The packets decide,
// never the name.
#pragma once

#include <cstdint>

#include "common/run_status.h"
#include "par2/par2_set.h"

struct recovery_set;

enum class set_format { none, trelka, par2 };

// Looks in the named file (set.par names it first) for trelka's Main packet
// as read_main_packet does with flags; found: the set is trelka's, its
// parameters are filled and printed. Else the file's PAR2 packets are read
// into par2 as recovery file 0 (par2_set_of_file tells which set it belongs
// to), and any PAR2 packet makes the set a PAR2 one. trelka's own sets win
// because those made with /p2 carry PAR2 packets as well. buffer is the
// shared read buffer. ok, or cancelled.
run_status tell_set_format(recovery_set& set, uint8_t* buffer, int flags, set_format& format,
                           par2_collection& par2);
