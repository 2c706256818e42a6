/*
 * Sorts each intact packet found in a recovery file into the set named by its set ID, creating the
 * set the first time that ID is seen. Parsed facts are kept once per key, differing repeats are
 * counted as conflicts, and refused fields are counted as rejected. par2_read_file passes every
 * packet of one file through par2_add_packet, which also counts each file's share of each set.
 * par2_set_of_file later uses those shares to decide which set a file belongs to.
 */
#include "par2/par2_set.h"

namespace {

par2_set& set_for(par2_collection& sets, const par2_hash& id) {
  // A new ID is mapped to the index the set is about to take at the end of sets, which keeps by_id
  // and sets in step. The returned reference lasts only until the next new set is added, since
  // emplace_back may move the vector.
  const auto [it, added] = sets.by_id.try_emplace(id, sets.sets.size());
  if (added) sets.sets.emplace_back().set_id = id;
  return sets.sets[it->second];
}

// Keeps the first value for a key; a different one later is a conflict.
template <class Value>
void keep_first(std::map<par2_hash, Value>& values, const par2_hash& key, Value&& value,
                uint64_t& conflicts) {
  // try_emplace does not move from value when the key is already present, so value can still be
  // compared with the kept entry.
  const auto [it, added] = values.try_emplace(key, std::move(value));
  if (!added && !(it->second == value)) ++conflicts;
}

void take_main(par2_set& set, const par2_packet_view& packet, par2_file_share& share) {
  par2_main main;
  if (!parse_par2_main(packet.body, main)) {
    ++set.rejected;
    return;
  }
  ++share.mains;
  const bool proven = par2_id_is_body_md5(set.set_id, packet.body);
  // An identical repeat changes nothing. A differing Main packet is counted as a conflict and
  // replaces the held one only when it is proven and the held one is not. Example: unproven A,
  // then proven B, then unproven C gives 2 conflicts, and B is kept.
  if (set.has_main && main == set.main) return;
  if (set.has_main) {
    ++set.main_conflicts;
    if (set.main_id_is_body_md5 || !proven) return;
  }
  set.has_main = true;
  set.main = std::move(main);
  set.main_id_is_body_md5 = proven;
}

void take_recovery_slice(par2_set& set, uint32_t file, const par2_packet_view& packet) {
  par2_recovery_slice slice;
  // The body starts kPar2PacketHeader bytes into the packet. Its file offset and length are passed
  // so the block records where its data lies in the recovery file.
  if (!parse_par2_recovery_slice(packet.body, packet.offset + kPar2PacketHeader,
                                 packet.length - kPar2PacketHeader, slice)) {
    ++set.rejected;
    return;
  }
  const auto [it, added] =
      set.recovery.try_emplace(slice.exponent, par2_recovery_block{file, slice.data_offset,
                                                                    slice.data_length});
  // A repeated exponent is counted even when it points at identical data.
  if (!added) ++set.recovery_duplicates;
}

}  // namespace

uint64_t par2_set::unused_packets() const {
  uint64_t n = 0;
  for (par2_type t : {par2_type::input_slice, par2_type::recovery_file_checksums,
                      par2_type::packed_main, par2_type::packed_recovery_slice,
                      par2_type::unknown}) {
    n += packets[size_t(t)];
  }
  return n;
}

void par2_add_packet(par2_collection& sets, uint32_t file, const par2_packet_view& packet) {
  par2_set& set = set_for(sets, packet.set_id);
  par2_file_share& share = set.files[file];
  // The share is counted before parsing, so refused packets still count toward par2_set_of_file.
  ++share.packets;
  ++set.packets[size_t(packet.type)];
  switch (packet.type) {
    case par2_type::main:
      take_main(set, packet, share);
      return;
    case par2_type::file_description: {
      par2_file_description desc;
      if (!parse_par2_file_description(packet.body, desc)) break;
      const par2_hash id = desc.file_id;
      keep_first(set.descriptions, id, std::move(desc), set.file_conflicts);
      return;
    }
    case par2_type::slice_checksums: {
      par2_slice_checksums sums;
      if (!parse_par2_slice_checksums(packet.body, sums)) break;
      const par2_hash id = sums.file_id;
      keep_first(set.checksums, id, std::move(sums), set.file_conflicts);
      return;
    }
    case par2_type::unicode_filename: {
      par2_unicode_filename name;
      if (!parse_par2_unicode_filename(packet.body, name)) break;
      keep_first(set.unicode_names, name.file_id, std::move(name.name), set.file_conflicts);
      return;
    }
    case par2_type::recovery_slice:
      take_recovery_slice(set, file, packet);
      return;
    case par2_type::creator:
      // Only the first creator text is kept, and its parse result is never counted as rejected;
      // the same holds for ASCII comments below.
      if (set.creator.empty()) parse_par2_text(packet.body, set.creator);
      return;
    case par2_type::ascii_comment: {
      std::string text;
      parse_par2_text(packet.body, text);
      set.ascii_comments.insert(std::move(text));
      return;
    }
    case par2_type::unicode_comment: {
      par2_unicode_comment comment;
      if (!parse_par2_unicode_comment(packet.body, comment)) break;
      set.unicode_comments.insert(std::move(comment));
      return;
    }
    default:
      return;
  }
  // Reached only through the break of a case whose parse failed.
  ++set.rejected;
}

bool par2_read_file(par2_collection& sets, uint32_t file, std::u16string_view path,
                    par2_scan_counts& counts) {
  const bool scanned = par2_scan_file(
      path, [&](const par2_packet_view& packet) { par2_add_packet(sets, file, packet); }, counts);
  // A partial read is reported as a failure, but the packets added before it stay in sets.
  return scanned && !counts.read_failed;
}

int par2_set_of_file(const par2_collection& sets, uint32_t file) {
  int best = -1;
  par2_file_share best_share;
  for (size_t i = 0; i < sets.sets.size(); ++i) {
    const auto it = sets.sets[i].files.find(file);
    if (it == sets.sets[i].files.end()) continue;
    const par2_file_share& share = it->second;
    // Carrying any Main packet outranks carrying more packets. Example: {10 packets, 0 mains}
    // loses to {3, 1}. The strict comparison keeps the earlier set on a tie.
    const bool better = best < 0 || (share.mains > 0) > (best_share.mains > 0) ||
                        ((share.mains > 0) == (best_share.mains > 0) &&
                         share.packets > best_share.packets);
    if (better) {
      best = int(i);
      best_share = share;
    }
  }
  return best;
}
