/*
 * A CF_HDROP IDataObject for the tests, together with builders for DROPFILES blocks. Each GetData
 * copies the stored block into new moveable global memory and hands it out with a medium_owner as
 * pUnkForRelease, so releasing the STGMEDIUM releases the owner, which frees the memory. Two
 * file-wide counters, shared by all data objects and never reset here, track media handed out and
 * not yet freed, and media freed while still locked. The refuse and serve_wrong_medium flags
 * switch GetData to failure, or to an empty TYMED_NULL medium.
 */
#include "test_data_object.h"

#include <shlobj.h>

#include <cstring>

namespace {

// Goes up in each medium_owner constructor and down when one is freed.
LONG outstanding = 0;
// The number of media whose global memory still had a nonzero lock count when freed.
LONG released_locked = 0;

// Owns the global memory of one handed-out medium; ReleaseStgMedium releases this
// instead of freeing the memory, which lets the test count the releases.
class medium_owner final : public IUnknown {
 public:
  // Starts with one reference, the one handed out in STGMEDIUM::pUnkForRelease.
  explicit medium_owner(HGLOBAL memory) : memory_(memory) { ++outstanding; }

  // Only IUnknown is offered.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!IsEqualIID(iid, IID_IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = --references_;
    if (left == 0) {
      // GMEM_LOCKCOUNT masks the lock count, so a nonzero result means the consumer locked the
      // memory and did not unlock it.
      if (GlobalFlags(memory_) & GMEM_LOCKCOUNT) ++released_locked;
      GlobalFree(memory_);
      --outstanding;
      delete this;
    }
    return left;
  }

 private:
  HGLOBAL memory_;
  LONG references_ = 1;
};

// pFiles equal to the header size puts the names right after the header; fWide tells readers
// whether the names are wide or ANSI.
std::vector<BYTE> drop_block(const void* names, std::size_t names_size, bool wide) {
  DROPFILES header = {};
  header.pFiles = sizeof header;
  header.fWide = wide;
  std::vector<BYTE> block(sizeof header + names_size);
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + sizeof header, names, names_size);
  return block;
}

}  // namespace

// For {L"a", L"bc"} the names are "a\0bc\0\0", 6 wchar_t, 12 bytes; an empty list becomes two
// zeros.
std::vector<BYTE> wide_drop_block(const std::vector<std::wstring>& paths) {
  std::wstring names;
  for (const std::wstring& path : paths) names += path + L'\0';
  names.append(paths.empty() ? 2 : 1, L'\0');
  return drop_block(names.data(), names.size() * sizeof(wchar_t), true);
}

// Sizes are in bytes, one per char, so {"a"} gives "a\0\0", 3 bytes.
std::vector<BYTE> ansi_drop_block(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) names += path + '\0';
  names.append(paths.empty() ? 2 : 1, '\0');
  return drop_block(names.data(), names.size(), false);
}

com_ptr<test_data_object> test_data_object::with_paths(const std::vector<std::wstring>& paths) {
  return with_block(wide_drop_block(paths));
}

// A new object starts with a reference count of 1.
com_ptr<test_data_object> test_data_object::with_block(std::vector<BYTE> block) {
  return com_ptr<test_data_object>(new test_data_object(std::move(block)));
}

LONG test_data_object::outstanding_media() { return outstanding; }

LONG test_data_object::media_released_locked() { return released_locked; }

// Both interfaces are served by the same pointer, the object's IDataObject base.
STDMETHODIMP test_data_object::QueryInterface(REFIID iid, void** out) {
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IDataObject*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) test_data_object::AddRef() { return ++references_; }

// Frees the object when the count reaches zero; a medium already handed out lives on through its
// own medium_owner.
STDMETHODIMP_(ULONG) test_data_object::Release() {
  LONG left = --references_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP test_data_object::QueryGetData(FORMATETC* format) {
  // Only CF_HDROP is served, and only when the requested tymed mask includes TYMED_HGLOBAL.
  return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP test_data_object::GetData(FORMATETC* format, STGMEDIUM* medium) {
  // refuse is checked first, so a refusing object fails even for a valid format.
  if (refuse_ || QueryGetData(format) != S_OK) return DV_E_FORMATETC;
  if (wrong_medium_) {
    // A successful result with no memory and no owner, so outstanding_media does not change.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  // Every call makes a fresh copy, so each medium can be released on its own.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block_.size());
  if (!memory) return E_OUTOFMEMORY;
  std::memcpy(GlobalLock(memory), block_.data(), block_.size());
  // Unlocked before it is handed out, so any lock count seen at release comes from the consumer.
  GlobalUnlock(memory);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = memory;
  medium->pUnkForRelease = new medium_owner(memory);
  return S_OK;
}

STDMETHODIMP test_data_object::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  // ptd is set to nullptr before returning E_NOTIMPL.
  out->ptd = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP test_data_object::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
  *out = nullptr;
  return E_NOTIMPL;
}
