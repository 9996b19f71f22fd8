// Self-registration of OleGlue32.dll in the prefix's registry, creation by
// ProgID through COM, and unregistration that leaves nothing behind.
#include "olehelper/ComSupport.h"
#include "olehelper/OleGlue32Ifaces.h"
#include "olehelper/OleRegistration.h"
#include "soundkernel/libshared/testing/Library.h"

#include <gtest/gtest.h>

#include <optional>

using namespace olehelper;

namespace {

using DllEntry = HRESULT(STDAPICALLTYPE*)();

// Sets *exists to whether the key opens. An empty name reads the key's default value. An existing
// key without the value gives "<no value>", so a missing value is not mistaken for an empty one.
std::string ReadClassesValue(const std::string& key, const std::string& name, bool* exists) {
  HKEY h = nullptr;
  *exists = RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS;
  if (!*exists) return {};
  char value[1024] = {};
  DWORD size = sizeof value, type = 0;
  LONG rc = RegQueryValueExA(h, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? std::string(value) : std::string("<no value>");
}

bool ClassesKeyExists(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Each test gets its own COM initialization and a freshly loaded OleGlue32.dll, with all four
// exports resolved. path_ is the module's full path, which ClassRegistration uses to build the
// expected entries.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_.emplace("OleGlue32.dll");
    ASSERT_NE(module_->Handle(), nullptr);
    reg_ = module_->Get<DllEntry>("DllRegisterServer");
    unreg_ = module_->Get<DllEntry>("DllUnregisterServer");
    canUnload_ = module_->Get<DllEntry>("DllCanUnloadNow");
    ASSERT_TRUE(reg_ && unreg_ && canUnload_ && module_->Get<FARPROC>("DllGetClassObject"));
    char path[MAX_PATH];
    GetModuleFileNameA(module_->Handle(), path, MAX_PATH);
    path_ = path;
  }
  void TearDown() override {
    // This runs even when a test failed midway, so a later run starts from an unregistered DLL.
    if (unreg_) unreg_();  // the prefix is shared: nothing of ours stays behind
    module_.reset();
    CoUninitialize();
  }

  std::optional<vl::test::TLibrary> module_;
  DllEntry reg_ = nullptr, unreg_ = nullptr, canUnload_ = nullptr;
  std::string path_;
};

// Runs the full cycle in one test: register, compare every expected value, create each class by
// ProgID and call it, then unregister and check that every class root is gone.
TEST_F(RegistrationTest, RegistersEveryClassCreatesByProgIdAndUnregistersCleanly) {
  ASSERT_EQ(reg_(), S_OK);
  for (const ComClassInfo& info : kComClasses) {
    for (const RegistryValue& v : ClassRegistration(info, path_)) {
      bool exists = false;
      std::string got = ReadClassesValue(v.key, v.name, &exists);
      EXPECT_TRUE(exists) << v.key;
      // Key-only entries are checked for existence alone.
      if (!v.keyOnly) {
        EXPECT_EQ(got, v.value) << v.key << " " << v.name;
      }
    }
  }
  bool threadingKey = false;
  // This key is CLSID_OleHelper's in-process server entry; apartment threading is expected there.
  EXPECT_EQ(ReadClassesValue("CLSID\\{005649B1-546C-48FE-9393-D0FF4EAC51A9}\\InprocServer32", "ThreadingModel",
                             &threadingKey),
            "Apartment");
  ITypeLib* lib = nullptr;
  // The type library must be registered as version 1.0 for locale 1033.
  ASSERT_EQ(LoadRegTypeLib(LIBID_MYOLEGLUE32Lib, 1, 0, 1033, &lib), S_OK);
  lib->Release();

  CLSID clsid = {};
  ASSERT_EQ(CLSIDFromProgID(L"OleHelper.OleHelper", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_OleHelper));
  IDispatch* helper = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&helper)),
            S_OK);
  // A live object keeps DllCanUnloadNow at S_FALSE; once every object is released it turns to S_OK
  // below.
  EXPECT_EQ(canUnload_(), S_FALSE);
  LPOLESTR name = const_cast<LPOLESTR>(L"GetFileCount");
  DISPID id = 0;
  ASSERT_EQ(helper->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 2);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep = {};
  // No drag is in progress, so the reader has no source. The failure comes back as
  // DISP_E_EXCEPTION with EXCEPINFO filled from the reader's text.
  EXPECT_EQ(helper->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, &excep, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(BstrToAnsi(excep.bstrDescription), "Keine Datenquelle vorhanden.");
  EXPECT_EQ(BstrToAnsi(excep.bstrSource), "OleHelper.OleHelper.1");  // the registered ProgID
  // The caller owns the strings in EXCEPINFO and frees all three.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
  helper->Release();

  ASSERT_EQ(CLSIDFromProgID(L"OleGlobal.OleGlobal.1", &clsid), S_OK);
  IOleGlobal* global = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleGlobal, reinterpret_cast<void**>(&global)),
            S_OK);
  BSTR format = SysAllocString(L"FileGroupDescriptor");
  EXPECT_EQ(global->RegisterClipboardFormat(format), LONG(RegisterClipboardFormatA("FileGroupDescriptor")));
  SysFreeString(format);
  format = SysAllocString(L"Primärer Test");
  // A name with a non-ASCII letter checks that the BSTR reaches the system as the same ANSI name.
  EXPECT_EQ(global->RegisterClipboardFormat(format), LONG(RegisterClipboardFormatA("Primärer Test")));
  SysFreeString(format);
  global->Release();

  ASSERT_EQ(CLSIDFromProgID(L"ClipBoardHelper.ClipBoardHelper", &clsid), S_OK);
  IClipBoardHelper* clip = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IClipBoardHelper,
                             reinterpret_cast<void**>(&clip)),
            S_OK);
  clip->Release();
  EXPECT_EQ(canUnload_(), S_OK);

  ASSERT_EQ(unreg_(), S_OK);
  for (const ComClassInfo& info : kComClasses)
    for (const std::string& root : ClassRegistrationRoots(info)) EXPECT_FALSE(ClassesKeyExists(root)) << root;
  EXPECT_NE(CLSIDFromProgID(L"OleHelper.OleHelper", &clsid), S_OK);
  EXPECT_NE(LoadRegTypeLib(LIBID_MYOLEGLUE32Lib, 1, 0, 1033, &lib), S_OK);
  // The shared CLSID key itself must survive.
  EXPECT_TRUE(ClassesKeyExists("CLSID"));  // only our own keys went
}

}  // namespace
