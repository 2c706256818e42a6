#include "selection.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace shellext {

namespace {

// The data object is outside input: before the shell walks the list, make sure
// the header and every name, up to the empty one that ends the list, lie inside the block.
bool drop_block_valid(const BYTE* block, SIZE_T size) {
  DROPFILES header;
  if (size < sizeof header) return false;
  std::memcpy(&header, block, sizeof header);
  const SIZE_T unit = header.fWide ? sizeof(wchar_t) : 1;
  SIZE_T offset = header.pFiles;
  bool name_started = false;
  while (offset <= size && size - offset >= unit) {
    bool zero = true;
    for (SIZE_T i = 0; i < unit; ++i) zero = zero && block[offset + i] == 0;
    offset += unit;
    if (zero && !name_started) return true;
    name_started = !zero;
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
