// The field's power and logarithm tables for the length of one coding run.
#pragma once

#include "field/gf.h"

class field_tables {
 public:
  field_tables() : ready_(gf_tables_init() == 0) {}
  ~field_tables() {
    if (ready_) gf_tables_free();
  }
  field_tables(const field_tables&) = delete;
  field_tables& operator=(const field_tables&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_;
};
