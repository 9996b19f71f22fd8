// Both components registered in-process and created by ProgID: the recorder's
// own server link drives VLEServer.clsEvents, and the reports reach the
// events of VLEClient.clsEvents objects through real hidden windows; a
// client's load request reaches the server's LoadFile event.
#include <gtest/gtest.h>
#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recorder/VLSrvLink.h"

namespace {

// The keys SettingsGuard saves and puts back, all in the VLE section of VEROLAN.INI, which the
// tests and the components write.
const char* const vleKeys[] = {"ServerHWND", "ClientHWND", "PlayerName", "RecorderName", "VLELocalPath"};

// Puts back the settings keys the components write.
class SettingsGuard {
public:
    // A key absent from the file reads back as the marker default, which the saved text then
    // stands for.
    SettingsGuard() {
        for (const char* k : vleKeys) {
            char buf[1024] = {};
            DWORD n = GetPrivateProfileStringA("VLE", k, "\x01", buf, sizeof buf, "VEROLAN.INI");
            // The returned count sets the length, so the saved text is exactly what the key held
            // or the marker.
            saved_[k] = std::string(buf, n);
        }
    }
    // Writing a null value deletes the key, so keys absent before the test are absent again rather
    // than left holding the marker.
    ~SettingsGuard() {
        for (auto& [k, v] : saved_)
            WritePrivateProfileStringA("VLE", k.c_str(), v == "\x01" ? nullptr : v.c_str(), "VEROLAN.INI");
    }

private:
    std::map<std::string, std::string> saved_;
};

// Empty when the key is missing, so a test can compare a published list that was deleted against
// "".
std::string Setting(const char* key) {
    char buf[1024] = {};
    GetPrivateProfileStringA("VLE", key, "", buf, sizeof buf, "VEROLAN.INI");
    return buf;
}

// Converts with the ANSI code page into a fixed 1024-byte buffer; a null BSTR gives an empty
// string.
std::string Narrow(BSTR b) {
    char buf[1024] = {};
    if (b) WideCharToMultiByte(CP_ACP, 0, b, -1, buf, sizeof buf, nullptr, nullptr);
    return buf;
}

// An event sink that records each event and may run a check inside it.
class Sink : public IDispatch {
public:
    // Each event in arrival order, formatted as Invoke below builds it.
    std::vector<std::string> heard;
    // Runs inside Invoke while the component is still raising the event, so a test can read object
    // state mid-event.
    std::function<void()> inside;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The sinks are stack objects, so no count is kept and nothing is ever deleted; the fixed
    // values only satisfy the interface.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // An event is heard as its id and its text arguments ("1:C:\\d.wav");
    // anything else about the call is noted after them, so that it shows:
    // events are method calls with the locale 0x400 and no result.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Arguments are read in rgvarg order, which is last argument first; a BSTR shows as its
        // text, anything else as its VARIANT type number.
        std::string e = std::to_string(id);
        for (UINT i = 0; i < p->cArgs; ++i)
            e += ":" + (p->rgvarg[i].vt == VT_BSTR ? Narrow(p->rgvarg[i].bstrVal)
                                                   : "(type " + std::to_string(p->rgvarg[i].vt) + ")");
        if (p->cNamedArgs) e += " named arguments";
        if (flags != DISPATCH_METHOD) e += " flags " + std::to_string(flags);
        if (lcid != 0x400) e += " locale " + std::to_string(lcid);
        if (result) e += " with a result";
        heard.push_back(e);
        if (inside) inside();
        return S_OK;
    }
};

// Null when the ProgID is not registered; the CoCreateInstance result is not checked, the tests
// check the returned pointer instead.
IDispatch* Create(const wchar_t* progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    IDispatch* d = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d));
    return d;
}

// Stays DISPID_UNKNOWN when the name is not found, which the DISPID comparisons of the type
// library test would then show.
DISPID Id(IDispatch* d, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// Invokes a member by name; result is initialised here and left for the caller to clear.
HRESULT Call(IDispatch* d, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    DISPID named = DISPID_PROPERTYPUT;
    // A property put must name its single argument DISPID_PROPERTYPUT for IDispatch::Invoke; every
    // other call passes no named arguments.
    DISPPARAMS p{args.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr, static_cast<UINT>(args.size()),
                 flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VariantInit(result);
    return d->Invoke(Id(d, name), IID_NULL, LOCALE_USER_DEFAULT, flags, &p, result, nullptr, nullptr);
}

// The BSTR belongs to the returned VARIANT; Method clears it after the call.
VARIANT Text(const wchar_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

VARIANT Long(long n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// A failed get is reported with the property name; a result that is not a string comes back as its
// VARIANT type in brackets, e.g. "(3)" for a VT_I4.
std::string GetText(IDispatch* d, const wchar_t* name) {
    VARIANT r;
    EXPECT_EQ(Call(d, name, DISPATCH_PROPERTYGET, {}, &r), S_OK) << Narrow(const_cast<BSTR>(name));
    std::string s = r.vt == VT_BSTR ? Narrow(r.bstrVal) : "(" + std::to_string(r.vt) + ")";
    VariantClear(&r);
    return s;
}

long GetLong(IDispatch* d, const wchar_t* name) {
    VARIANT r;
    EXPECT_EQ(Call(d, name, DISPATCH_PROPERTYGET, {}, &r), S_OK);
    VARIANT v;
    VariantInit(&v);
    // Coercing to VT_I4 lets a long and a VARIANT_BOOL both be read as long, with true reading as
    // -1.
    VariantChangeType(&v, &r, 0, VT_I4);
    VariantClear(&r);
    return v.lVal;
}

// The method's own result: a failure comes back as an exception whose code
// and description the object filled in.
HRESULT Method(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args, std::string* description = nullptr) {
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ex{};
    DISPPARAMS p{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    HRESULT hr = d->Invoke(Id(d, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, &r, &ex, nullptr);
    // DISP_E_EXCEPTION means the method failed through EXCEPINFO; the code returned is its scode,
    // e.g. E_INVALIDARG from LoadRecorder.
    if (hr == DISP_E_EXCEPTION) {
        hr = ex.scode;
        if (description) *description = Narrow(ex.bstrDescription);
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrHelpFile);
    }
    VariantClear(&r);
    // Arguments come in by value and their BSTRs are freed here, so Text(...) values passed
    // straight in need no cleanup by the test.
    for (VARIANT& a : args) VariantClear(&a);
    return hr;
}

// Returns the connection cookie, or 0 when no container, connection point or connection was
// obtained; the tests treat 0 as failure.
DWORD Advise(IDispatch* object, REFIID source, IDispatch* sink) {
    IConnectionPointContainer* cpc = nullptr;
    if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) return 0;
    IConnectionPoint* cp = nullptr;
    DWORD cookie = 0;
    if (SUCCEEDED(cpc->FindConnectionPoint(source, &cp))) {
        cp->Advise(sink, &cookie);
        cp->Release();
    }
    cpc->Release();
    return cookie;
}

// The event interfaces as the type libraries name them.
const IID clientEvents = {0x6C68FFF3, 0x9042, 0x4CB3, {0x80, 0xA1, 0xD4, 0x2A, 0xAD, 0x7C, 0x70, 0xE4}};
// Checked against what IProvideClassInfo2 reports and used to connect the server's sinks.
const IID serverEvents = {0xC418C1D4, 0x97C9, 0x42D7, {0x9F, 0x44, 0x27, 0x7D, 0x71, 0x2F, 0x02, 0x6B}};

using ServerFunction = HRESULT(WINAPI*)();

// Loads a component DLL directly, so the test can call its registration and unload entry points;
// Ok needs all four COM server exports.
class Component {
public:
    explicit Component(const char* file) : lib_(LoadLibraryA(file)) {
        if (!lib_) return;
        reg = reinterpret_cast<ServerFunction>(GetProcAddress(lib_, "DllRegisterServer"));
        unreg = reinterpret_cast<ServerFunction>(GetProcAddress(lib_, "DllUnregisterServer"));
        canUnload = reinterpret_cast<ServerFunction>(GetProcAddress(lib_, "DllCanUnloadNow"));
    }
    ~Component() {
        // Runs when the fixture is destroyed, after TearDown has unregistered the component.
        if (lib_) FreeLibrary(lib_);
    }
    bool Ok() const { return lib_ && reg && unreg && canUnload && GetProcAddress(lib_, "DllGetClassObject"); }
    ServerFunction reg = nullptr, unreg = nullptr, canUnload = nullptr;

private:
    HMODULE lib_;
};

// Every test registers both components in SetUp and unregisters them in TearDown, so each starts
// from a fresh registration.
class MessagingComTest : public ::testing::Test {
protected:
    // The DLLs were loaded by the member initialisers, which run before SetUp.
    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_TRUE(client.Ok());
        ASSERT_TRUE(server.Ok());
        ASSERT_EQ(client.reg(), S_OK);
        ASSERT_EQ(server.reg(), S_OK);
    }
    void TearDown() override {
        EXPECT_EQ(client.unreg(), S_OK);
        EXPECT_EQ(server.unreg(), S_OK);
        CLSID clsid;
        // After unregistering, the server's ProgID must no longer resolve to a CLSID.
        EXPECT_FAILED(CLSIDFromProgID(L"VLEServer.clsEvents", &clsid));
        CoUninitialize();
    }
    static void EXPECT_FAILED(HRESULT hr) { EXPECT_TRUE(FAILED(hr)); }
    // Declared before the components, so it is destroyed after them: the keys are restored once
    // both libraries are freed.
    SettingsGuard settings;
    Component client{"VLEClient.dll"};
    Component server{"VLEServer.dll"};
};

TEST_F(MessagingComTest, RecorderReportsReachEveryClientObjectOnce) {
    std::unique_ptr<vlpc::IVLSrv> link = vlpc::CreateVLSrv();  // the recorder's own late-bound calls
    ASSERT_TRUE(link);
    IDispatch* srv = Create(L"VLEServer.clsEvents");
    ASSERT_TRUE(srv);
    EXPECT_EQ(GetText(srv, L"ServerHwnd"), Setting("ServerHWND"));  // the last server created owns the key
    // With the client list cleared, the expected values below come only from the two objects
    // created next.
    WritePrivateProfileStringA("VLE", "ClientHWND", nullptr, "VEROLAN.INI");

    IDispatch* a = Create(L"VLEClient.clsEvents");
    IDispatch* b = Create(L"VLEClient.clsEvents");
    ASSERT_TRUE(a && b);
    std::string handle = GetText(a, L"ClientHwnd");
    EXPECT_EQ(GetText(b, L"ClientHwnd"), handle);  // one box per thread
    // Each object adds the thread's box handle to the list, so two objects give the same handle
    // twice, joined by "##".
    EXPECT_EQ(Setting("ClientHWND"), handle + "##" + handle);
    // The server object reads the client list from the same settings key.
    EXPECT_EQ(GetText(srv, L"ClientHwnd"), handle + "##" + handle);
    EXPECT_EQ(GetText(a, L"ServerHwnd"), Setting("ServerHWND"));

    Sink sinkA, sinkB;
    std::string seenInside;
    // Runs during sinkA's event: a already shows the file name set by the link, and b the GUI,
    // since both objects read the thread's one record.
    sinkA.inside = [&] { seenInside = GetText(a, L"FileName") + "|" + GetText(b, L"GUI"); };
    ASSERT_NE(Advise(a, clientEvents, &sinkA), 0u);
    ASSERT_NE(Advise(b, clientEvents, &sinkB), 0u);

    link->SetGUI("Recorder");
    link->SetFileName("C:\\a.wav");
    link->SetFileCreationDate("01.02.2003");
    link->SetFileCreationTime("10:11:12");
    link->SetFileLength(5);
    link->SetFileSize(1234);
    link->SetFileNr("7");
    // Only FileClosed sends; the setters before it only fill in the values it carries and raise no
    // event, and its own argument does not show as FileName.
    link->FileClosed("ignored");
    // Heard once although the box is cleared after the message, which changes its text a second
    // time.
    EXPECT_EQ(sinkA.heard, std::vector<std::string>{"2"});  // OnFileClosed, once
    EXPECT_EQ(sinkB.heard, std::vector<std::string>{"2"});
    EXPECT_EQ(seenInside, "C:\\a.wav|Recorder");
    EXPECT_EQ(GetText(b, L"FileCreationTime"), "10:11:12");
    EXPECT_EQ(GetLong(b, L"FileSize"), 1234);
    // Each further report raises one more event on every client object, here ids 1 and 3.
    link->DictationFinished("");
    link->SendMail("");
    EXPECT_EQ(sinkB.heard, (std::vector<std::string>{"2", "1", "3"}));

    b->Release();
    // Releasing an object removes just its own entry from the published list.
    EXPECT_EQ(Setting("ClientHWND"), handle);  // the other object stays published
    a->Release();
    EXPECT_EQ(Setting("ClientHWND"), "");
    link.reset();
    srv->Release();
    // Once all objects and the link are gone, each DLL must report that it can unload.
    EXPECT_EQ(server.canUnload(), S_OK);
    EXPECT_EQ(client.canUnload(), S_OK);
}

TEST_F(MessagingComTest, ClientLoadRequestRaisesTheServersLoadFile) {
    IDispatch* srv = Create(L"VLEServer.clsEvents");
    IDispatch* cli = Create(L"VLEClient.clsEvents");
    ASSERT_TRUE(srv && cli);
    IProvideClassInfo2* classInfo = nullptr;
    // Late-bound hosts ask for the default source interface this way before they connect.
    ASSERT_EQ(srv->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&classInfo)), S_OK);
    GUID source{};
    EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_TRUE(IsEqualIID(source, serverEvents));  // what a late-bound host connects to
    classInfo->Release();
    Sink serverSink;
    ASSERT_NE(Advise(srv, serverEvents, &serverSink), 0u);
    VARIANT r;
    // The put goes through Call's DISPID_PROPERTYPUT path; the result in r is not used.
    ASSERT_EQ(Call(cli, L"GUI", DISPATCH_PROPERTYPUT, {Text(L"A")}, &r), S_OK);
    // LoadFile receives the file "  C:\\d.wav " and an empty GUI; the server event carries the
    // file with its spaces trimmed.
    EXPECT_EQ(Method(cli, L"LoadFile", {Text(L""), Text(L"  C:\\d.wav ")}), S_OK);  // arguments go last first
    // Event id 1 with a single text argument, the file.
    EXPECT_EQ(serverSink.heard, std::vector<std::string>{"1:C:\\d.wav"});
    EXPECT_EQ(GetText(srv, L"GUI"), "A");  // an empty GUI argument keeps the one set before
    // A non-empty GUI argument replaces the GUI on both the client and the server object.
    EXPECT_EQ(Method(cli, L"LoadFile", {Text(L"B"), Text(L"C:\\e.wav")}), S_OK);
    EXPECT_EQ(GetText(srv, L"GUI"), "B");
    EXPECT_EQ(GetText(cli, L"GUI"), "B");

    // A settings entry that is not a handle fails the call.
    WritePrivateProfileStringA("VLE", "ServerHWND", "nonsense", "VEROLAN.INI");
    // The server entry is not a number, so the send fails with DISP_E_TYPEMISMATCH, which
    // EventsObject::Sent returns with a description.
    EXPECT_EQ(Method(cli, L"LoadFile", {Text(L""), Text(L"C:\\f.wav")}), DISP_E_TYPEMISMATCH);
    // No third LoadFile event reached the server.
    EXPECT_EQ(serverSink.heard.size(), 2u);
    cli->Release();
    srv->Release();
}

// Each ProgID's member ids, library major version and library locale must equal the values listed
// here.
TEST_F(MessagingComTest, TypeLibrariesNameTheMembersAsPeersExpect) {
    struct Case {
        const wchar_t* progId;
        WORD major;
        std::vector<std::pair<const wchar_t*, DISPID>> members;
    } cases[] = {
        {L"VLEClient.clsEvents", 87,
         {{L"ClientHwnd", 0x6803000A}, {L"ServerHwnd", 0x68030009}, {L"GUI", 0x68030008}, {L"FileNr", 0x68030002},
          {L"RecorderInstalled", 0x68030000}, {L"LoadFile", 0x6003000F}, {L"LoadPlayer", 0x60030010},
          {L"LoadRecorder", 0x60030011}}},
        {L"VLEServer.clsEvents", 63,
         {{L"ServerHwnd", 0x68030009}, {L"FileName", 0x68030007}, {L"DictationFinished", 0x6003000F},
          {L"FileClosed", 0x60030010}, {L"SendMail", 0x60030011}}},
        {L"VLEServer.clsMessage", 63, {{L"action", 0x68030009}, {L"FileSize", 0x68030004}}},
        {L"VLEClient.clsMessage", 87, {{L"Action", 0x68030009}, {L"Clear", 0x6003000A}}},
        {L"VLEClient.clsApi", 87, {}},
    };
    // Each object is created, its member ids looked up by name and its type library's attributes
    // checked, and it is released before the next.
    for (const Case& c : cases) {
        IDispatch* d = Create(c.progId);
        ASSERT_TRUE(d) << Narrow(const_cast<BSTR>(c.progId));
        for (auto& [name, id] : c.members) EXPECT_EQ(Id(d, name), id) << Narrow(const_cast<BSTR>(name));
        ITypeInfo* info = nullptr;
        // The object's type info leads to the library it came from.
        ASSERT_EQ(d->GetTypeInfo(0, 0, &info), S_OK);
        ITypeLib* lib = nullptr;
        UINT index = 0;
        ASSERT_EQ(info->GetContainingTypeLib(&lib, &index), S_OK);
        TLIBATTR* attr = nullptr;
        lib->GetLibAttr(&attr);
        EXPECT_EQ(attr->wMajorVerNum, c.major);
        EXPECT_EQ(attr->lcid, 1033u);
        lib->ReleaseTLibAttr(attr);
        lib->Release();
        info->Release();
        d->Release();
    }
}

TEST_F(MessagingComTest, MessageRecordAndProgramPresence) {
    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    WritePrivateProfileStringA("VLE", "VLELocalPath", dir, "VEROLAN.INI");
    WritePrivateProfileStringA("VLE", "RecorderName", "fake-recorder.exe", "VEROLAN.INI");
    std::string recorder = std::string(dir) + "\\fake-recorder.exe";
    // Starts without the recorder file, so RecorderInstalled can be seen changing from 0 to -1.
    DeleteFileA(recorder.c_str());

    IDispatch* msg = Create(L"VLEServer.clsMessage");
    IDispatch* events = Create(L"VLEClient.clsEvents");
    ASSERT_TRUE(msg && events);
    VARIANT r;
    // The server library spells this property in lower case.
    ASSERT_EQ(Call(msg, L"action", DISPATCH_PROPERTYPUT, {Long(3)}, &r), S_OK);
    // A negative length is stored and read back unchanged.
    ASSERT_EQ(Call(msg, L"FileLength", DISPATCH_PROPERTYPUT, {Long(-7)}, &r), S_OK);
    EXPECT_EQ(GetLong(msg, L"action"), 3);
    EXPECT_EQ(GetLong(msg, L"FileLength"), -7);
    // Clear resets both the action and the file length to 0.
    EXPECT_EQ(Method(msg, L"Clear", {}), S_OK);
    EXPECT_EQ(GetLong(msg, L"action"), 0);
    EXPECT_EQ(GetLong(msg, L"FileLength"), 0);

    EXPECT_EQ(GetLong(events, L"RecorderInstalled"), 0);
    HANDLE h = CreateFileA(recorder.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(GetLong(events, L"RecorderInstalled"), -1);  // read from the disk at every read
    // The message object answers the same presence property from the same folder and program name.
    EXPECT_EQ(GetLong(msg, L"RecorderInstalled"), -1);
    EXPECT_EQ(GetLong(msg, L"PlayerInstalled"), 0);

    // Outside text cannot add tokens to the command line, and a configured
    // name cannot lead out of the configured folder: nothing is started.
    std::string why;
    // Arguments last first: an empty GUI and a file name holding "###", the separator the command
    // line puts between its parts; the description names it.
    EXPECT_EQ(Method(events, L"LoadRecorder", {Text(L""), Text(L"C:\\x.wav###-q")}, &why), E_INVALIDARG);
    EXPECT_NE(why.find("###"), std::string::npos) << why;
    // A GUI holding "#" is refused as well.
    EXPECT_EQ(Method(events, L"LoadRecorder", {Text(L"A#"), Text(L"C:\\x.wav")}), E_INVALIDARG);
    // A player name that steps up out of VLELocalPath; the description quotes the key name.
    WritePrivateProfileStringA("VLE", "PlayerName", "..\\fake-recorder.exe", "VEROLAN.INI");
    EXPECT_EQ(Method(events, L"LoadPlayer", {Text(L"G"), Text(L"C:\\x.wav")}, &why), E_INVALIDARG);
    EXPECT_NE(why.find("\"PlayerName\""), std::string::npos) << why;
    DeleteFileA(recorder.c_str());
    msg->Release();
    events->Release();
}

}  // namespace
