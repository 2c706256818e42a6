// The record file of the verification cache: its layout, and reads and
// writes that never reach outside it. Its bytes come from outside the
// program (anyone may edit the file), so every offset and count taken from
// it is checked against its size before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// 19: every file identity holds the change time too; a cache of format 18
// starts afresh rather than trust a file whose last-write time was put back.
inline constexpr uint16_t kRecordFormat = 19;

// Header: format (2), CRC-32 of the record file from offset 6 (4), CRC-32
// of the profile file (4), slice size (4), input file count (4), recovery
// block count (4), capacity of the name table (4).
inline constexpr size_t kRecordHeaderBytes = 26;
inline constexpr int64_t kRecordCrcAt = 2;
inline constexpr int64_t kProfileCrcAt = 6;
inline constexpr int64_t kCapacityAt = 22;

// A file table entry: size (8), MD5 (16), head CRC-32 (4), name length (2),
// then the name in UTF-8.
inline constexpr size_t kFileEntryBytes = 30;
// A slice checksum: slice CRC-32, CRC-64 low and high words.
inline constexpr size_t kChecksumBytes = 12;
// How the PAR, state and search records begin: size (8), creation and
// last-write times (4 + 4), change time (8, 100 ns units).
inline constexpr size_t kSizeTimesBytes = 24;
// A PAR file record: size and times, packet count, entry count, partial
// count (4 each), damage flags (1).
inline constexpr int64_t kParCountsAt = kSizeTimesBytes;
inline constexpr size_t kParRecordBytes = kSizeTimesBytes + 13;
// A state record: size and times, volume serial, file index low and high
// (4 each), state (1); 0xFF throughout when free.
inline constexpr size_t kStateVolumeAt = kSizeTimesBytes;
inline constexpr size_t kStateAt = kSizeTimesBytes + 12;
inline constexpr size_t kStateRecordBytes = kSizeTimesBytes + 13;
// A search record: size and times, entry count (4, signed; -1 while the
// search runs).
inline constexpr int64_t kSearchCountAt = kSizeTimesBytes;
inline constexpr size_t kSearchRecordBytes = kSizeTimesBytes + 4;
// A misnomer record: creation time of the base directory (4), creation and
// last-write times (4 + 4), change time (8), file index low and high (4 + 4)
// of the found file, name length (2), then the name in UTF-8.
inline constexpr size_t kMisnomerRecordBytes = 30;
// Recovery block and found-slice entries: index (2), position (8), kind (1).
inline constexpr size_t kEntryBytes = 11;
// Entries and checksums move in batches of this many.
inline constexpr size_t kBatch = 512;
// Offsets are 32-bit and the profile's numbers are read as signed ones on
// some systems: the file stays below 2 GiB.
inline constexpr int64_t kRecordLimit = INT32_MAX;

enum class record_read {
  ok,
  outside,  // the bytes asked for are not all in the file: a broken cache
  failed,   // the system refused the read
};

struct record_file {
  platform::File file;
  int64_t end = 0;  // its size

  record_read read(int64_t at, void* buffer, size_t count);
  // false when the system refuses, or the file would outgrow kRecordLimit.
  bool write(int64_t at, const void* data, size_t count);
  bool append(const void* data, size_t count, int64_t& at);
  bool cut(int64_t size);
};

// A record that the run is writing: its fixed part is in the file, its
// entries follow in batches. start 0 means none.
struct open_record {
  int64_t start = 0;
  size_t fixed = 0;
  uint32_t entries = 0;
  std::vector<uint8_t> pending;

  bool is_open() const { return start != 0; }
  void forget() { *this = open_record{}; }
};

// Adds one entry (index, position, kind).
bool record_add(record_file& record, open_record& open, uint32_t index, int64_t position,
                uint8_t kind);
bool record_flush(record_file& record, open_record& open);
// Cuts the entries off, keeping the fixed part.
bool record_cut_entries(record_file& record, open_record& open);
// Cuts the whole record off and forgets it.
bool record_drop(record_file& record, open_record& open);

// Size and times, as the PAR, state and search records begin
// (kSizeTimesBytes).
void put_size_times(uint8_t* out, const platform::FileIdentity& id);
bool same_size_times(const uint8_t* in, const platform::FileIdentity& id);
