// The shared server code with a class table of the test: class objects and
// the module count behind DllCanUnloadNow, the registry entries of the two
// registration shapes, and the error information a failing method leaves.
#include "soundkernel/libshared/com/ComServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soundkernel/libshared/com/ComEnumerator.h"
#include "soundkernel/libshared/com/ComModule.h"

namespace {

// kThing is the CLSID of the one class in both tables; its text form is the key name the
// registration test expects, and kLib's text form is the TypeLib value it expects.
const CLSID kThing = {0x0BADF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
const GUID kLib = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Thing answers only IUnknown and counts references through AddRefImpl/ReleaseImpl. The first test
// depends on a live Thing holding ServerCanUnloadNow at S_FALSE until its last Release.
class Thing : public IUnknown, public vlcom::RefCounted {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Every other IID, IDispatch included, gets a null pointer and E_NOINTERFACE; the
        // CreateInstance check for IDispatch below depends on this.
        if (!IsEqualIID(riid, IID_IUnknown)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
    // Create has the CreateFunction signature the class table needs. It hands a new Thing and the
    // caller's riid to CreateAndQuery, so a refused interface comes back to CreateInstance as
    // E_NOINTERFACE.
    static HRESULT Create(REFIID riid, void** out) { return vlcom::CreateAndQuery(new Thing(), riid, out); }
};

// Only clsid, progId and create are set; designated initializers zero the rest. So there is no
// independent ProgID, the title falls back to the ProgID, and no Programmable key is written.
const vlcom::ComClass kPlain[] = {{.clsid = &kThing, .progId = "Test.Thing", .create = &Thing::Create}};
// With versionKey true, major 87 and minor 0 give the VERSION value "87.0" as major.minor.
const vlcom::ComServer kPlainServer = {.libId = &kLib, .majorVersion = 87, .minorVersion = 0, .lcid = 1033,
                                       .classes = kPlain, .classCount = 1, .versionKey = true};
// kVersioned sets every field, so registration takes its other shape: two ProgIDs, an explicit
// title and the Programmable key.
const vlcom::ComClass kVersioned[] = {{.clsid = &kThing,
                                       .progId = "Test.Thing.1",
                                       .independentProgId = "Test.Thing",
                                       .title = "Thing Class",
                                       .programmable = true,
                                       .create = &Thing::Create}};
// versionKey false: the expected list for this server has no VERSION entry.
const vlcom::ComServer kVersionedServer = {.libId = &kLib, .majorVersion = 1, .minorVersion = 0, .lcid = 1033,
                                           .classes = kVersioned, .classCount = 1, .versionKey = false};

// The first assertion requires that nothing in the module holds the server when the test starts.
// Each later check follows one hold (class object, instance, lock, enumerator) being taken or
// dropped.
TEST(ComServer, ClassObjectsObjectsEnumeratorsAndLocksKeepTheServerLoaded) {
    ASSERT_EQ(vlcom::ServerCanUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    // other differs from kThing only in its first field, so no table entry matches and no class
    // object is handed out.
    const CLSID other = {0x0BADF00E, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(vlcom::ServerGetClassObject(kPlainServer, other, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(vlcom::ServerGetClassObject(kPlainServer, kThing, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(vlcom::ServerCanUnloadNow(), S_FALSE);  // a held class object counts

    IUnknown* thing = nullptr;
    // Any non-null outer unknown means aggregation and is refused; the factory itself stands in as
    // one here.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void**>(&thing)), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&thing)), S_OK);
    IDispatch* wrong = nullptr;
    // The factory passes the query's failure through rather than returning an object.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
    // This lock outlives the factory. After the Release below, three holds remain (the object, the
    // lock, and none from the factory), and each check drops exactly one.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(vlcom::ServerCanUnloadNow(), S_FALSE);  // the object
    thing->Release();
    EXPECT_EQ(vlcom::ServerCanUnloadNow(), S_FALSE);  // the lock
    // The module-level LockServer(false) undoes the lock taken through the factory's
    // LockServer(TRUE), so both reach the same count.
    vlcom::LockServer(false);
    EXPECT_EQ(vlcom::ServerCanUnloadNow(), S_OK);

    IEnumConnections* connections = nullptr;
    // Even an enumerator over an empty list keeps the server loaded while it lives.
    ASSERT_EQ(vlcom::ConnectionEnumerator::Create({}, &connections), S_OK);
    EXPECT_EQ(vlcom::ServerCanUnloadNow(), S_FALSE);
    connections->Release();
    EXPECT_EQ(vlcom::ServerCanUnloadNow(), S_OK);
}

TEST(ComServer, RegistrationWritesTheKeysOfEachShape) {
    struct Expected {
        const char* key;
        const char* name;
        const char* value;
    };
    const std::string clsid = "CLSID\\{0BADF00D-1234-5678-9ABC-DEF012345678}";
    const std::string lib = "{11111111-2222-3333-4444-555555555555}";
    // check compares sizes first, then entries by index, so the order of the written keys is part
    // of what is tested.
    auto check = [](const std::vector<vlcom::RegistryValue>& got, const std::vector<Expected>& want,
                    const char* shape) {
        // An ASSERT inside the lambda returns only from the lambda, so a size mismatch stops that
        // shape's entry loop but not the test.
        ASSERT_EQ(got.size(), want.size()) << shape;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].key, want[i].key) << shape << " " << i;
            EXPECT_EQ(got[i].name, want[i].name) << shape << " " << i;
            EXPECT_EQ(got[i].value, want[i].value) << shape << " " << i;
        }
    };
    // One ProgID that also titles the class, and the library version.
    check(vlcom::ClassRegistration(kPlainServer, kPlain[0], "C:\\VL\\VLEClient.dll"),
          {{"Test.Thing", "", "Test.Thing"},
           {"Test.Thing\\CLSID", "", "{0BADF00D-1234-5678-9ABC-DEF012345678}"},
           {clsid.c_str(), "", "Test.Thing"},
           {(clsid + "\\ProgID").c_str(), "", "Test.Thing"},
           {(clsid + "\\InprocServer32").c_str(), "", "C:\\VL\\VLEClient.dll"},
           {(clsid + "\\InprocServer32").c_str(), "ThreadingModel", "Apartment"},
           {(clsid + "\\TypeLib").c_str(), "", lib.c_str()},
           {(clsid + "\\VERSION").c_str(), "", "87.0"}},
          "plain");
    // A versioned ProgID beside the version-independent one, a title, "Programmable".
    std::vector<vlcom::RegistryValue> versioned = vlcom::ClassRegistration(kVersionedServer, kVersioned[0], "C:\\x.dll");
    // Expected order: the versioned ProgID with its CLSID, then the independent ProgID whose
    // CurVer names the versioned one, then the CLSID keys, with Programmable last and an empty
    // value.
    check(versioned,
          {{"Test.Thing.1", "", "Thing Class"},
           {"Test.Thing.1\\CLSID", "", "{0BADF00D-1234-5678-9ABC-DEF012345678}"},
           {"Test.Thing", "", "Thing Class"},
           {"Test.Thing\\CLSID", "", "{0BADF00D-1234-5678-9ABC-DEF012345678}"},
           {"Test.Thing\\CurVer", "", "Test.Thing.1"},
           {clsid.c_str(), "", "Thing Class"},
           {(clsid + "\\ProgID").c_str(), "", "Test.Thing.1"},
           {(clsid + "\\VersionIndependentProgID").c_str(), "", "Test.Thing"},
           {(clsid + "\\InprocServer32").c_str(), "", "C:\\x.dll"},
           {(clsid + "\\InprocServer32").c_str(), "ThreadingModel", "Apartment"},
           {(clsid + "\\TypeLib").c_str(), "", lib.c_str()},
           {(clsid + "\\Programmable").c_str(), "", ""}},
          "versioned");
    // Programmable is created as a bare key, not given a value.
    EXPECT_TRUE(versioned.back().keyOnly);
    // Unregistration removes each ProgID's tree and then the CLSID tree; the plain class has one
    // ProgID, the versioned class two.
    EXPECT_EQ(vlcom::ClassRegistrationRoots(kPlain[0]), (std::vector<std::string>{"Test.Thing", clsid}));
    EXPECT_EQ(vlcom::ClassRegistrationRoots(kVersioned[0]),
              (std::vector<std::string>{"Test.Thing.1", "Test.Thing", clsid}));
}

TEST(ComServer, FailLeavesTheErrorForTheCallerAndAnEmptyTextClearsIt) {
    // Fail returns the HRESULT it was given, so a method can end with return Fail(...). The
    // non-ASCII description must come back unchanged through BstrToAnsi.
    ASSERT_EQ(vlcom::Fail(E_INVALIDARG, "Datei für Müller fehlt.", kThing, "Test.Thing.1"), E_INVALIDARG);
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so the later checks start
    // with no error pending.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR text = nullptr, source = nullptr;
    GUID guid = {};
    // Each getter allocates a BSTR that the caller frees below.
    info->GetDescription(&text);
    info->GetSource(&source);
    info->GetGUID(&guid);
    EXPECT_EQ(vlcom::BstrToAnsi(text), "Datei für Müller fehlt.");
    EXPECT_EQ(vlcom::BstrToAnsi(source), "Test.Thing.1");
    EXPECT_TRUE(IsEqualGUID(guid, kThing));
    SysFreeString(text);
    SysFreeString(source);
    info->Release();

    // First an error is left behind; then a Fail with empty text still returns its code but leaves
    // no error object, so GetErrorInfo answers S_FALSE with a null pointer.
    vlcom::Fail(E_FAIL, "first");
    EXPECT_EQ(vlcom::Fail(E_FAIL, ""), E_FAIL);
    info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);

    // Not registered: the ProgID the class is known by all the same.
    EXPECT_EQ(vlcom::ProgIdOf(kThing, "Test.Thing.1"), "Test.Thing.1");
}

}  // namespace
