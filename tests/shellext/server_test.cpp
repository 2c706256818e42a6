// Exports, class factory, extension object identity and the object count.
#include <gtest/gtest.h>

#include "installed_extension.h"

namespace {

class ServerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll.loaded()); }
  installed_extension dll{fresh_temp_folder(L"shellext server")};
};

// Ordinals 1 to 4 follow the order of names; each ordinal must resolve to the same address as its
// name.
TEST_F(ServerTest, ExportsCarryTheirOrdinals) {
  const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"};
  for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
    SCOPED_TRACE(names[ordinal - 1]);
    ASSERT_NE(dll.export_named(names[ordinal - 1]), nullptr);
    EXPECT_EQ(dll.export_ordinal(ordinal), dll.export_named(names[ordinal - 1]));
  }
}

TEST_F(ServerTest, OtherClassIsNotAvailableAndCreatesNothing) {
  // A class id different from verdanix_clsid.
  const CLSID other = {0x6B1E0C4D, 0x92F7, 0x4A3B, {0x8D, 0x15, 0xC0, 0x7E, 0x3A, 0x9B, 0x2F, 0x42}};
  // out starts pointing at itself, so the check below sees that the failing call wrote nullptr.
  void* out = &out;
  EXPECT_EQ(dll.get_class_object(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // The failed request leaves no live object behind.
  EXPECT_EQ(dll.can_unload_now(), S_OK);
}

TEST_F(ServerTest, FactoryGivesOnlyItsOwnInterfaces) {
  com_ptr<IUnknown> unknown;
  ASSERT_EQ(dll.get_class_object(verdanix_clsid, IID_IUnknown, unknown.put()), S_OK);
  com_ptr<IClassFactory> factory;
  ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, factory.put()), S_OK);
  // The factory answers IUnknown and IClassFactory through one pointer.
  EXPECT_EQ(static_cast<IUnknown*>(factory.get()), unknown.get());
  void* out = &out;
  EXPECT_EQ(factory->QueryInterface(IID_IContextMenu, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Lock and unlock are balanced, so the later count checks are not affected.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // Two references are held here: the counts are the object's own.
  EXPECT_EQ(factory->AddRef(), 3u);
  EXPECT_EQ(factory->Release(), 2u);
}

TEST_F(ServerTest, RefusedInterfaceLeavesNoObjectBehind) {
  void* out = &out;
  EXPECT_EQ(dll.get_class_object(verdanix_clsid, IID_IContextMenu, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dll.can_unload_now(), S_OK);

  com_ptr<IClassFactory> factory = dll.factory();
  ASSERT_TRUE(factory);
  out = &out;
  // A class object's interface is not one the extension object offers, and the half-made object
  // must not keep the DLL loaded.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  factory.reset();
  EXPECT_EQ(dll.can_unload_now(), S_OK);
}

TEST_F(ServerTest, FactoryRefusesAggregation) {
  com_ptr<IClassFactory> factory = dll.factory();
  ASSERT_TRUE(factory);
  void* out = &out;
  // Any non-null outer unknown is refused, whatever interface is asked for.
  EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ServerTest, ExtensionHasOneIdentityAndTwoInterfaces) {
  com_ptr<IClassFactory> factory = dll.factory();
  ASSERT_TRUE(factory);
  com_ptr<IUnknown> unknown;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, unknown.put()), S_OK);
  com_ptr<IShellExtInit> init;
  com_ptr<IContextMenu> menu;
  ASSERT_EQ(unknown->QueryInterface(IID_IShellExtInit, init.put()), S_OK);
  ASSERT_EQ(init->QueryInterface(IID_IContextMenu, menu.put()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(init.get()), unknown.get());
  // IContextMenu is a separate interface pointer on the same object.
  EXPECT_NE(static_cast<void*>(menu.get()), static_cast<void*>(init.get()));

  com_ptr<IUnknown> again;
  ASSERT_EQ(menu->QueryInterface(IID_IUnknown, again.put()), S_OK);
  EXPECT_EQ(again.get(), unknown.get());
  void* out = &out;
  EXPECT_EQ(menu->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // unknown, init, menu and again: four references on one count, through either table.
  EXPECT_EQ(menu->AddRef(), 5u);
  EXPECT_EQ(init->Release(), 4u);
}

TEST_F(ServerTest, CanUnloadFollowsLiveObjects) {
  EXPECT_EQ(dll.can_unload_now(), S_OK);
  com_ptr<IClassFactory> factory = dll.factory();
  ASSERT_TRUE(factory);
  // A live factory alone keeps the DLL from unloading.
  EXPECT_EQ(dll.can_unload_now(), S_FALSE);
  com_ptr<IContextMenu> menu;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put()), S_OK);
  factory.reset();
  // The extension object keeps it loaded after its factory is gone.
  EXPECT_EQ(dll.can_unload_now(), S_FALSE);
  menu.reset();
  EXPECT_EQ(dll.can_unload_now(), S_OK);
}

}  // namespace
