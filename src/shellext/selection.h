// The CF_HDROP selection of a data object, held for one operation.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>

namespace shellext {

class drop_selection {
 public:
  drop_selection() = default;
  ~drop_selection();
  drop_selection(const drop_selection&) = delete;
  drop_selection& operator=(const drop_selection&) = delete;

  // S_OK, or E_INVALIDARG when the data object gives no well-formed drop list.
  HRESULT open(IDataObject* data);
  UINT count() const;
  // The whole path of one item; false when it cannot be read.
  bool path(UINT index, std::wstring& path) const;

 private:
  STGMEDIUM medium_{};
  bool have_medium_ = false;
  bool locked_ = false;
  UINT count_ = 0;
};

}  // namespace shellext
