/*
 * Maps PAR2 packet types to and from their 16-byte type fields. A field is the 8-byte "PAR 2.0"
 * prefix followed by the type's name, zero-padded to 8 bytes. A field is recognised by checking
 * the prefix, then building each known type's field in turn and comparing it whole.
 */
#include "par2/packet_types.h"

#include <cstring>

namespace {

// The 8 bytes after "PAR 2.0\0", in the order of par2_type.
constexpr char kNames[kPar2TypeCount - 1][9] = {
    "Main", "FileDesc", "IFSC", "RecvSlic", "Creator", "UniFileN",
    "CommASCI", "CommUni", "FileSlic", "RFSC", "PkdMain", "PkdRecvS",
};
constexpr char kPrefix[8] = {'P', 'A', 'R', ' ', '2', '.', '0', 0};

}  // namespace

par2_hash par2_type_field(par2_type type) {
  par2_hash field{};
  // unknown has no entry in kNames, whose entries stop one short of kPar2TypeCount.
  if (type == par2_type::unknown) return field;
  std::memcpy(field.data(), kPrefix, 8);
  // The name is zero-padded to 8 bytes.
  std::memcpy(field.data() + 8, kNames[int(type)], std::strlen(kNames[int(type)]));
  return field;
}

par2_type par2_type_of(const par2_hash& type_field) {
  if (std::memcmp(type_field.data(), kPrefix, 8) != 0) return par2_type::unknown;
  for (int t = 0; t < kPar2TypeCount - 1; ++t) {
    if (par2_type_field(par2_type(t)) == type_field) return par2_type(t);
  }
  return par2_type::unknown;
}

bool par2_type_carries_data(par2_type type) {
  return type == par2_type::recovery_slice || type == par2_type::packed_recovery_slice ||
         type == par2_type::input_slice;
}
