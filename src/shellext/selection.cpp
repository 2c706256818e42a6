#include "selection.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace shellext {

namespace {

// The data object is outside input. The shell walks the names up to the first
// two zero characters in a row, so those must lie inside the block.
bool drop_block_valid(const BYTE* block, SIZE_T size) {
  DROPFILES header;
  if (size < sizeof header) return false;
  std::memcpy(&header, block, sizeof header);
  const SIZE_T unit = header.fWide ? sizeof(wchar_t) : 1;
  bool previous_zero = false;
  for (SIZE_T offset = header.pFiles; offset <= size && size - offset >= unit; offset += unit) {
    bool zero = true;
    for (SIZE_T i = 0; i < unit; ++i) zero = zero && block[offset + i] == 0;
    if (zero && previous_zero) return true;
    previous_zero = zero;
  }
  return false;
}

}  // namespace

drop_selection::~drop_selection() {
  if (locked_) GlobalUnlock(medium_.hGlobal);
  if (have_medium_) ReleaseStgMedium(&medium_);
}

HRESULT drop_selection::open(IDataObject* data) {
  if (!data) return E_INVALIDARG;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (data->GetData(&format, &medium_) != S_OK) return E_INVALIDARG;
  have_medium_ = true;
  if (medium_.tymed != TYMED_HGLOBAL || !medium_.hGlobal) return E_INVALIDARG;
  const BYTE* block = static_cast<const BYTE*>(GlobalLock(medium_.hGlobal));
  if (!block) return E_INVALIDARG;
  locked_ = true;
  if (!drop_block_valid(block, GlobalSize(medium_.hGlobal))) return E_INVALIDARG;
  count_ = DragQueryFileW(static_cast<HDROP>(medium_.hGlobal), 0xFFFFFFFF, nullptr, 0);
  return S_OK;
}

UINT drop_selection::count() const { return count_; }

bool drop_selection::path(UINT index, std::wstring& path) const {
  if (index >= count_) return false;
  HDROP drop = static_cast<HDROP>(medium_.hGlobal);
  // Ask for the length first: a fixed buffer would silently cut long paths.
  UINT length = DragQueryFileW(drop, index, nullptr, 0);
  if (length == 0) return false;
  path.assign(length + 1, L'\0');
  if (DragQueryFileW(drop, index, path.data(), length + 1) != length) return false;
  path.resize(length);
  return true;
}

}  // namespace shellext
