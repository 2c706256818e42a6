/*
 * Keeps a pointer to the active key source, which starts as a console source that checks for a
 * pending cancel before the keyboard, so a cancel reads as a waiting c key.
 */
#include "common/keys.h"

#include "platform/platform.h"

namespace {

bool console_key_waiting() { return platform::cancel_requested() || platform::key_waiting(); }

int console_key_read() { return platform::cancel_requested() ? 'c' : platform::key_read(); }

constexpr KeySource console_keys{console_key_waiting, console_key_read};
const KeySource* current = &console_keys;

}  // namespace

void set_key_source(const KeySource* source) { current = source != nullptr ? source : &console_keys; }

const KeySource& key_source() { return *current; }
