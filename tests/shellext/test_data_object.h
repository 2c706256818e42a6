// A data object of the test's own that serves a CF_HDROP block, as Explorer's
// selection does. It counts its references and the storage media it has handed
// out, so the tests see whether the extension gives everything back.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

#include "com_ptr.h"

// A drop list of wide paths, in the layout DragQueryFileW reads: every name
// ends with a zero, and one more zero ends the list (two for an empty list).
std::vector<BYTE> wide_drop_block(const std::vector<std::wstring>& paths);
// The same with ANSI paths (fWide clear).
std::vector<BYTE> ansi_drop_block(const std::vector<std::string>& paths);

class test_data_object final : public IDataObject {
 public:
  static com_ptr<test_data_object> with_paths(const std::vector<std::wstring>& paths);
  static com_ptr<test_data_object> with_block(std::vector<BYTE> block);

  // GetData fails from now on.
  void refuse() { refuse_ = true; }
  // GetData succeeds with a medium that is not global memory.
  void serve_wrong_medium() { wrong_medium_ = true; }
  LONG references() const { return references_; }

  // Media handed out and not yet released, over all data objects.
  static LONG outstanding_media();
  // Media that were released while still locked.
  static LONG media_released_locked();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** out) override;
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  explicit test_data_object(std::vector<BYTE> block) : block_(std::move(block)) {}

  std::vector<BYTE> block_;
  LONG references_ = 1;
  bool refuse_ = false;
  bool wrong_medium_ = false;
};
