// Repairing file names by the rules of the system that reads them, so that a
// name read from a recovery set can never leave the base directory. Windows
// also refuses characters, device names and trailing dots that Linux keeps:
// there such a name from another system is repaired as any foreign name is.
#pragma once

#include <string>
#include <string_view>

struct NameList;

// Flags returned by sanitize_name.
inline constexpr int kNameSeparators = 1;   // '/' turned into the platform separator
inline constexpr int kNameReplaced = 2;     // a forbidden character became '_'
inline constexpr int kNameEdited = 4;       // characters removed or inserted
inline constexpr int kNameInvalid = 16;     // the name cannot be made valid

// Repairs the relative name (in '/' form or a single component) in place and
// returns the flags of what changed, or kNameInvalid. Every system removes
// control characters and empty, "." and ".." components; Windows also
// replaces \ " : * ? < > | by '_', drops trailing dots and spaces and puts '_'
// before device names. With a list, a repaired name that the list already
// holds is made unique with "(1)" to "(9)".
int sanitize_name(std::u16string& name, const NameList* list);
// 1 when the component at the start of rest (rest runs to the end of the
// whole name) is a Windows device name such as CON, COM1 or CLOCK$, else 0.
int is_reserved_name(std::u16string_view rest);
