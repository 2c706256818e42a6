/*
 * Bounds every read by the file's size and every write by kRecordLimit, keeping the size in end.
 * An open_record gathers 11-byte entries in pending and appends them in batches; cutting the file
 * back to the record's start or fixed part undoes it. Size and times are written and compared
 * through one encoding.
 */
#include "cache/record_file.h"

#include <algorithm>
#include <cstring>

#include "format/bytes.h"

record_read record_file::read(int64_t at, void* buffer, size_t count) {
  // A range past end is refused before any seek; a short read also counts as outside, a broken
  // cache rather than a system failure.
  if (at < 0 || at > end || int64_t(count) > end - at) return record_read::outside;
  size_t got = 0;
  if (!file.seek(at) || !file.read(buffer, count, got)) return record_read::failed;
  return got == count ? record_read::ok : record_read::outside;
}

bool record_file::write(int64_t at, const void* data, size_t count) {
  // Comparing count with kRecordLimit - at rather than summing avoids overflowing at + count.
  if (at < 0 || int64_t(count) > kRecordLimit - at) return false;
  if (!file.seek(at) || !file.write(data, count)) return false;
  end = std::max(end, at + int64_t(count));
  return true;
}

bool record_file::append(const void* data, size_t count, int64_t& at) {
  at = end;
  return write(at, data, count);
}

bool record_file::cut(int64_t size) {
  if (!file.set_size(size)) return false;
  end = size;
  return true;
}

bool record_add(record_file& record, open_record& open, uint32_t index, int64_t position,
                uint8_t kind) {
  uint8_t entry[kEntryBytes];
  put_le16(entry, uint16_t(index));
  put_le64(entry + 2, uint64_t(position));
  entry[10] = kind;
  open.pending.insert(open.pending.end(), entry, entry + kEntryBytes);
  ++open.entries;
  // Flushes once pending holds kBatch entries: 512 × 11 = 5632 bytes.
  return open.pending.size() < kBatch * kEntryBytes || record_flush(record, open);
}

bool record_flush(record_file& record, open_record& open) {
  if (open.pending.empty()) return true;
  int64_t at = 0;
  if (!record.append(open.pending.data(), open.pending.size(), at)) return false;
  open.pending.clear();
  return true;
}

bool record_cut_entries(record_file& record, open_record& open) {
  open.pending.clear();
  open.entries = 0;
  return record.cut(open.start + int64_t(open.fixed));
}

bool record_drop(record_file& record, open_record& open) {
  // Saved first, since forget resets start to 0.
  const int64_t start = open.start;
  open.forget();
  return record.cut(start);
}

void put_size_times(uint8_t* out, const platform::FileIdentity& id) {
  put_le64(out, uint64_t(id.size));
  put_le32(out + 8, platform::unix_time32(id.creation_time));
  put_le32(out + 12, platform::unix_time32(id.last_write_time));
  put_le64(out + 16, id.change_time);
}

bool same_size_times(const uint8_t* in, const platform::FileIdentity& id) {
  uint8_t expected[kSizeTimesBytes];
  // Encoding id the same way makes the comparison match byte for byte what put_size_times stored.
  put_size_times(expected, id);
  return std::memcmp(in, expected, sizeof expected) == 0;
}
