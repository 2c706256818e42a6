// Runs the VerdanixShell64 tests in a single-threaded apartment, as Explorer does.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  // The menu texts are checked in English.
  SetThreadUILanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
