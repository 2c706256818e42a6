// Where the progress code gets its keys. The default source reads the
// console through the platform layer and reports a Ctrl-C (or SIGTERM) as
// the c key; tests install a scripted source instead.
#pragma once

struct KeySource {
  bool (*waiting)();   // a key can be read without blocking
  int (*read)();       // the next key; -1 when there is no input
};

// nullptr restores the default source.
void set_key_source(const KeySource* source);
const KeySource& key_source();
