// The check of the recovery files: every PAR file is read once more, packet
// by packet, for the slice checksums of the input files and the places of
// the recovery blocks, and judged Good, Damaged or Useless.
#pragma once

#include <cstdint>

struct par_handles;
struct recovery_set;

// recovery_entry::state as the check leaves it.
inline constexpr int32_t kRecoveryIntact = 1;
inline constexpr int32_t kRecoveryInScratch = 2;       // repaired copy in repair's scratch file
inline constexpr int32_t kRecoveryDamaged = 0x30;      // its checksum fails
inline constexpr int32_t kRecoveryDamagedEnd = 0x50;   // ... and a packet follows right after it
inline constexpr int32_t kRecoveryDamagedData = 0x80;  // ... and no packet starts inside its data

// Reads every PAR file of the list (buffer: the 3 MiB read buffer), fills
// the slice checksums (a file's state becomes 0, or 1 from a repaired
// packet) and the recovery block table, and prints one line per file.
// Files that cannot be opened leave the list and the count; damaged and
// useless ones leave the list only, so that the searches for input data
// look into them. With handles (repair), a file that holds recovery blocks
// stays open at its number, and repaired recovery blocks are appended to
// the scratch file. 0, or 2 when the user cancelled.
int check_recovery_files(recovery_set& set, uint8_t* buffer, par_handles* handles);
