/*
 * Allocates a workspace without throwing and yields nullptr when the memory cannot be had.
 */
#include "field/workspace.h"

#include <new>

std::unique_ptr<field_workspace> field_workspace_new() {
  return std::unique_ptr<field_workspace>(new (std::nothrow) field_workspace);
}
