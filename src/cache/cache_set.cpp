// The set's description in the cache: creator and comment texts in the
// profile, the file table and the slice checksums in the record file.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cache/cache_access.h"
#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/text.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "set/recovery_set.h"
#include "set/set_texts.h"

namespace {

constexpr std::u16string_view kCreator = u"Creator";
constexpr std::u16string_view kComment = u"Comment";
constexpr std::u16string_view kChecksum = u"Checksum";
constexpr size_t kCreatorChars = 127;
constexpr size_t kCommentChars = 1023;  // the comment buffer, its terminator left out

// The digit's value, 0 to 15, for either letter case; -1 for any other character.
int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Four hexadecimal digits per UTF-16 code unit, as long as whole groups last.
std::u16string decode_comment(std::u16string_view digits) {
  std::u16string text;
  // Decoding stops at a group cut short or at a first character below '0'; a trailing partial
  // group is dropped.
  for (; digits.size() >= 4 && digits[0] >= u'0'; digits.remove_prefix(4)) {
    int unit = 0;
    for (size_t i = 0; i < 4; ++i) {
      const int digit = hex_digit(digits[i]);
      // A bad digit ends the text, keeping the units already decoded.
      if (digit < 0) return text;
      // The digits read most significant first: "004A" gives the unit 0x004A.
      unit = unit << 4 | digit;
    }
    text.push_back(char16_t(unit));
  }
  return text;
}

// Prints "Creator : %s" and "Comment : %s" as reading the packets does,
// with what could steer the console blanked.
void print_texts(std::u16string_view creator, std::u16string& comment) {
  if (!creator.empty()) {
    std::string shown;
    // Creator text is printed one byte per code unit, and anything outside printable ASCII (0x20
    // to 0x7E) becomes a space.
    for (const char16_t c : creator) shown.push_back(c < 0x20 || c > 0x7E ? ' ' : char(c));
    print("Creator : %s\n", shown.c_str());
  }
  // The comment is blanked in place, so the caller also receives the blanked text through
  // cache_load_set.
  blank_controls(comment);
  std::string shown;
  // Nothing is printed when the comment is empty or its conversion to the console code page fails.
  if (!comment.empty() && to_console(comment, shown, console_code_page()) == 0)
    print("Comment : %s\n", shown.c_str());
}

// Reads the file table from the record file into files and names.
bool load_files(verification_cache& cache, std::vector<file_entry>& files, NameList& names) {
  // The table starts right after the header: each entry is kFileEntryBytes of fixed fields
  // followed by a UTF-8 name whose length is stored at offset 28.
  int64_t at = int64_t(kRecordHeaderBytes);
  std::string utf8;
  std::u16string name;
  for (file_entry& file : files) {
    uint8_t entry[kFileEntryBytes];
    if (!cache_read(cache, at, entry, sizeof entry)) return false;
    utf8.resize(get_le16(entry + 28));
    if (!cache_read(cache, at + int64_t(kFileEntryBytes), utf8.data(), utf8.size())) return false;
    // Moves past both parts to reach the next entry.
    at += int64_t(kFileEntryBytes + utf8.size());
    file.size = int64_t(get_le64(entry));
    std::memcpy(file.md5, entry + 8, sizeof file.md5);
    file.head_crc = get_le32(entry + 24);
    file.description = packet_read::intact;
    // The file's name is the position its path takes in names, taken before it is added.
    file.name = names.length;
    // A negative size or an unusable name rejects the whole table.
    if (file.size < 0 || !cached_name(cache, utf8, name) || add_file_path(names, name) != 0)
      return false;
  }
  return true;
}

}  // namespace

int cache_load_set(verification_cache& cache, recovery_set& set, std::u16string& comment) {
  // An off cache returns 1, just as a failed load does; only 0 means the set was filled.
  if (!cache.on) return 1;
  const std::u16string creator = cache.profile.get(kSectionSet, kCreator, kCreatorChars);
  std::u16string text = decode_comment(cache.profile.get(kSectionSet, kComment, kCommentChars));
  // Entries are read into a separate vector so the set stays untouched when the table turns out to
  // be bad.
  std::vector<file_entry> files(set.files.size());
  NameList names;
  if (!load_files(cache, files, names)) {
    cache_discard(cache);
    return 1;
  }
  // Written into the set only after every entry was read.
  std::copy(files.begin(), files.end(), set.files.span().begin());
  set.names = std::move(names);
  print_texts(creator, text);
  comment = std::move(text);
  return 0;
}

void cache_store_set_text(verification_cache& cache, std::string_view creator,
                          std::u16string_view comment) {
  if (!cache.on) return;
  std::u16string wide;
  // Each byte of the creator becomes the code unit of the same value.
  for (const char c : creator) wide.push_back(char16_t(uint8_t(c)));
  // An empty text removes its key rather than storing an empty value.
  if (wide.empty()) {
    cache_remove_key(cache, kSectionSet, kCreator);
  } else if (!cache.profile.set(kSectionSet, kCreator, wide)) {
    cache_discard(cache);
    return;
  }
  std::u16string digits;
  for (const char16_t unit : comment) {
    char group[8];
    // Each code unit becomes four uppercase hex digits (0x00E9 gives "00E9"), the form
    // decode_comment reads back.
    std::snprintf(group, sizeof group, "%04X", unsigned(unit));
    digits.append(group, group + 4);
  }
  if (digits.empty()) {
    cache_remove_key(cache, kSectionSet, kComment);
  } else if (!cache.profile.set(kSectionSet, kComment, digits)) {
    cache_discard(cache);
  }
}

void cache_store_files(verification_cache& cache, const recovery_set& set) {
  // The table follows the header of a cache that was started afresh.
  if (!cache.on || cache.record.end != int64_t(kRecordHeaderBytes)) return;
  std::vector<uint8_t> table;
  std::string utf8;
  for (const file_entry& file : set.files.span()) {
    if (file.name < 0 || !name_to_record(name_at(set.names, file.name), utf8)) {
      cache_discard(cache);
      return;
    }
    uint8_t entry[kFileEntryBytes];
    put_le64(entry, uint64_t(file.size));
    std::memcpy(entry + 8, file.md5, sizeof file.md5);
    put_le32(entry + 24, file.head_crc);
    put_le16(entry + 28, uint16_t(utf8.size()));
    table.insert(table.end(), entry, entry + kFileEntryBytes);
    table.insert(table.end(), utf8.begin(), utf8.end());
  }
  int64_t at = 0;
  uint8_t capacity[4];
  // The capacity of names is written only after the table was appended.
  put_le32(capacity, uint32_t(set.names.capacity));
  if (cache_append(cache, table.data(), table.size(), at))
    cache_write(cache, kCapacityAt, capacity, sizeof capacity);
}

void cache_store_checksums(verification_cache& cache, const recovery_set& set) {
  // A nonzero Checksum offset means the checksums are already stored.
  if (!cache.on || cache.profile.get_number(kSectionSet, kChecksum) != 0) return;
  // The slices of the non-empty files, in slice order, are the whole table.
  const std::span<const slice_entry> slices = set.slices.span();
  std::vector<uint8_t> batch;
  // Appends follow one another, so every batch lands right after this offset and the checksums lie
  // contiguously in slice order.
  const int64_t area = cache.record.end;
  for (size_t first = 0; first < slices.size(); first += kBatch) {
    const size_t count = std::min(kBatch, slices.size() - first);
    batch.resize(count * kChecksumBytes);
    for (size_t i = 0; i < count; ++i)
      put_slice_checksum(batch.data() + i * kChecksumBytes, slices[first + i].checksum);
    int64_t at = 0;
    // A failed append stops here before the offset is set, so cache_load_checksums finds no area.
    if (!cache_append(cache, batch.data(), batch.size(), at)) return;
  }
  // The offset is recorded only once all batches are in.
  cache_set_offset(cache, kSectionSet, kChecksum, area);
}

int cache_load_checksums(verification_cache& cache, recovery_set& set) {
  if (!cache.on) return -1;
  const size_t slices = set.slices.size();
  // Gives 0 when no area of the full size, slices times kChecksumBytes, is recorded.
  const int64_t area = cache_offset(cache, kSectionSet, kChecksum, slices * kChecksumBytes);
  if (area == 0) return -1;
  std::vector<uint8_t> batch;
  for (file_entry& file : set.files.span()) {
    // Empty files and files whose checksums are already intact are skipped.
    if (file.size == 0 || file.checksums == packet_read::intact) continue;
    const size_t first = size_t(file.first_slice);
    const size_t count = size_t(slice_count(uint64_t(file.size), set.parameters.slice_size));
    for (size_t done = 0; done < count; done += kBatch) {
      const size_t part = std::min(kBatch, count - done);
      batch.resize(part * kChecksumBytes);
      // Slice number n is stored at area plus n times kChecksumBytes.
      if (!cache_read(cache, area + int64_t((first + done) * kChecksumBytes), batch.data(),
                      batch.size()))
        return -1;
      for (size_t i = 0; i < part; ++i)
        set.slices[first + done + i].checksum =
            get_slice_checksum(batch.data() + i * kChecksumBytes);
    }
    file.checksums = packet_read::intact;
  }
  // Returns 0 even when no file needed checksums; -1 when the cache is off, the area is missing or
  // a read fails.
  return 0;
}
