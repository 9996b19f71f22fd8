/*
 * Checks the late-bound wrapper against a hand-made IDispatch that logs each invocation as its
 * DISPID, whether it was a put or a call, and the argument. Names resolve to the ids 1 to 10 in
 * the order of the known list, so the log shows which server member each IVLSrv method reached.
 * The second test only checks that CreateVLSrv gives null when the ProgID is not registered.
 */
#include "recorder/VLSrvLink.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace {

// An automation object that records what the recorder asks of it.
class RecordingDispatch : public IDispatch {
public:
    std::vector<std::string> log;
    // Starts at one for the reference handed to WrapVLSrv. Release never frees the object, because
    // it lives on the test's stack.
    ULONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
        static const wchar_t* known[] = {L"GUI", L"FileName", L"FileSize", L"FileCreationTime", L"FileCreationDate",
                                         L"FileLength", L"FileNr", L"FileClosed", L"DictationFinished", L"SendMail"};
        for (UINT i = 0; i < n; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (DISPID k = 0; k < 10; ++k)
                if (!lstrcmpiW(names[i], known[k])) ids[i] = k + 1;
            if (ids[i] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        std::string e = std::to_string(id) + (flags == DISPATCH_PROPERTYPUT ? " put " : " call ");
        // A put without the DISPID_PROPERTYPUT named argument is marked in the entry, so a wrapper
        // that leaves it out fails the log comparison.
        if (flags == DISPATCH_PROPERTYPUT && (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            e += "(no named argument) ";
        // This returns before logging, so a call with the wrong argument count leaves no entry.
        if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT& a = p->rgvarg[0];
        if (a.vt == VT_BSTR) {
            char buf[512] = {};
            // The text is converted with the ANSI code page into a 512-byte buffer, so longer text
            // is cut short.
            WideCharToMultiByte(CP_ACP, 0, a.bstrVal, -1, buf, sizeof buf, nullptr, nullptr);
            e += std::string("\"") + buf + "\"";
        } else if (a.vt == VT_I4) {
            e += std::to_string(a.lVal);
        }
        log.push_back(e);
        return S_OK;
    }
};

TEST(ServerObject, PropertiesAndMethodsByName) {
    RecordingDispatch d;
    {
        auto srv = vlpc::WrapVLSrv(&d);
        srv->SetGUI("Player");
        srv->SetFileName("C:\\Diktate\\Müller.wav");
        srv->SetFileSize(12);
        srv->SetFileCreationDate("05.03.2007");
        srv->SetFileLength(61);
        srv->FileClosed("C:\\Diktate\\Müller.wav");
        srv->SendMail("x");
    }
    // Ids 4, 7 and 9 are absent because SetFileCreationTime, SetFileNr and DictationFinished are
    // not called.
    std::vector<std::string> want = {
        "1 put \"Player\"", "2 put \"C:\\Diktate\\Müller.wav\"", "3 put 12", "5 put \"05.03.2007\"",
        "6 put 61",         "8 call \"C:\\Diktate\\Müller.wav\"", "10 call \"x\"",
    };
    EXPECT_EQ(d.log, want);
    EXPECT_EQ(d.refs, 0u);  // the wrapper released the reference it was given
}

TEST(ServerObject, AbsentWithoutItsComponent) {
    CoInitialize(nullptr);
    CLSID clsid;
    bool registered = SUCCEEDED(CLSIDFromProgID(L"VLEServer.clsEvents", &clsid));
    auto srv = vlpc::CreateVLSrv();
    // When the component is registered, nothing is asserted about srv; the test then passes
    // whatever CreateVLSrv returns.
    if (!registered) {
        EXPECT_EQ(srv, nullptr);
    }
    // The object is released before CoUninitialize ends COM on this thread.
    srv.reset();
    CoUninitialize();
}

}  // namespace
