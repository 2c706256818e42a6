// What the readers and the checks learn about a set's input files, slices,
// source blocks and recovery blocks: the states verify leaves in the set's
// tables, which the cache stores and repair acts on.
#pragma once

#include <cstdint>

// How a file's description, or its slice checksums, were read.
enum class packet_read : uint8_t {
  none,
  intact,      // from a packet whose checksum matched
  corrected,   // from a packet with a repaired burst
};

// What the checks of the input files decide about a file or folder entry.
enum class file_state : uint8_t {
  unchecked,
  complete,
  missing,
  damaged,
  appended,         // longer than recorded, or an empty file with data
  moved,            // a complete copy lies elsewhere (found_name)
  folder_present,
  folder_missing,
  folder_moved,     // found elsewhere (found_name)
};

// Missing or damaged: rebuilt in a work file.
constexpr bool needs_rebuild(file_state state) {
  return state == file_state::missing || state == file_state::damaged;
}
// A complete copy elsewhere is what repair puts in place.
constexpr bool found_elsewhere(file_state state) {
  return state == file_state::moved || state == file_state::folder_moved;
}
constexpr bool is_folder(file_state state) {
  return state == file_state::folder_present || state == file_state::folder_missing ||
         state == file_state::folder_moved;
}
// Nothing left to do: complete where it belongs.
constexpr bool is_settled(file_state state) {
  return state == file_state::complete || state == file_state::folder_present;
}
// The state of the entry once it is in place.
constexpr file_state once_in_place(file_state state) {
  return is_folder(state) ? file_state::folder_present : file_state::complete;
}

// How a slice is available.
enum class slice_how : uint8_t {
  lost,
  in_complete_file,   // its file, or a complete copy, is complete
  found,              // found in a damaged or another file
  zero,               // all zero bytes
  identical,          // shares the data of another slice (slice_entry::file)
  restorable,         // short enough to restore from its checksum
};

// Damage classes of a recovery block whose checksum fails, on the scale of
// the classes of partially damaged slices (0x10 to 0x90, surest last),
// which option /ld compares with its threshold.
inline constexpr uint8_t kRecoveryDamaged = 0x30;       // its checksum fails
inline constexpr uint8_t kRecoveryDamagedEnd = 0x50;    // ... and a packet follows right after it
inline constexpr uint8_t kRecoveryDamagedData = 0x80;   // ... and no packet starts inside its data

constexpr bool is_recovery_damage(uint8_t damage) {
  return damage == kRecoveryDamaged || damage == kRecoveryDamagedEnd ||
         damage == kRecoveryDamagedData;
}

struct slice_state {
  constexpr slice_state() = default;
  constexpr slice_state(slice_how how, uint8_t damage = 0) : how(how), damage(damage) {}

  slice_how how = slice_how::lost;
  uint8_t damage = 0;       // a lost slice placed in damaged data: its class; 0 none
  bool found_now = false;   // found during the search of the current file

  bool available() const { return how != slice_how::lost; }
  // Available, or placed with damage.
  bool held() const { return available() || damage != 0; }
  bool damaged() const { return damage != 0; }
  bool operator==(const slice_state&) const = default;
};

// A source block: a full-slice block takes its slice's state; a packed
// block is intact when every piece is present intact, else (with /ld only)
// damaged while any piece is present.
struct block_state {
  slice_state slice;            // a full-slice block: its slice's state
  bool packed = false;          // a packed block that is usable
  bool packed_damaged = false;  // ... only with a damaged piece
  bool not_used = false;        // rebuilt by the decoder but not written

  static block_state full(const slice_state& slice) {
    block_state state;
    state.slice = slice;
    return state;
  }
  static block_state packed_block(bool damaged) {
    block_state state;
    state.packed = true;
    state.packed_damaged = damaged;
    return state;
  }

  bool intact() const { return slice.available() || (packed && !packed_damaged); }
  bool damaged() const { return slice.damage != 0 || packed_damaged; }
  bool held() const { return slice.held() || packed || not_used; }
  bool operator==(const block_state&) const = default;
};

enum class recovery_how : uint8_t {
  missing,
  intact,
  in_scratch,   // a repaired copy in repair's scratch file
};

struct recovery_state {
  constexpr recovery_state() = default;
  constexpr recovery_state(recovery_how how, uint8_t damage = 0) : how(how), damage(damage) {}

  recovery_how how = recovery_how::missing;
  uint8_t damage = 0;       // a block whose checksum fails: its class (kRecoveryDamaged...)
  bool not_used = false;    // left unread by the decoder

  bool intact() const { return how != recovery_how::missing; }
  bool held() const { return intact() || damage != 0 || not_used; }
  bool operator==(const recovery_state&) const = default;
};
