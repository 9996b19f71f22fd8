// The shared connection point driven by sinks of the test: what each sink
// receives, what reaches the caller through arguments by reference, and
// sinks that connect or disconnect while an event is being raised.
#include "soundkernel/libshared/com/ConnectionPoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "soundkernel/libshared/com/ComModule.h"

namespace {

const IID kEvents = {0x1A2B3C4D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// The object that holds the point; only its reference count matters here.
class Container : public IConnectionPointContainer {
public:
    Container() : point(this, kEvents) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPointContainer)) {
            *out = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        return vlcom::EnumSingleConnectionPoint(point, out);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
        return vlcom::FindSingleConnectionPoint(point, riid, out);
    }
    ULONG refs = 1;
    vlcom::ConnectionPoint point;
};

// A sink that records the text argument it got, then runs `during`.
class Sink : public IDispatch {
public:
    explicit Sink(bool dispatch = true) : dispatch_(dispatch) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || (dispatch_ && IsEqualIID(riid, IID_IDispatch))) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        calls.push_back(id);
        // Every event is a method call with the locale 0x400 and no result.
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(lcid, 0x400u);
        EXPECT_EQ(result, nullptr);
        for (UINT i = 0; i < p->cArgs; ++i) {
            VARIANT& a = p->rgvarg[i];
            if (V_VT(&a) == VT_BSTR) {
                texts.push_back(vlcom::BstrToAnsi(V_BSTR(&a)));
                // A sink that takes its argument apart leaves the next sink's alone.
                VariantClear(&a);
            } else if (V_VT(&a) == (VT_I4 | VT_BYREF)) {
                *V_I4REF(&a) += 1;
            }
        }
        if (during) during();
        return S_OK;
    }
    ULONG refs = 1;
    std::vector<DISPID> calls;
    std::vector<std::string> texts;
    std::function<void()> during;

private:
    bool dispatch_;
};

TEST(ConnectionPoint, EverySinkGetsItsOwnArgumentsAndSharesTheOnesByReference) {
    Container c;
    Sink a, b;
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(c.point.Advise(&a, &ca), S_OK);
    ASSERT_EQ(c.point.Advise(&b, &cb), S_OK);
    EXPECT_NE(ca, cb);

    LONG effect = 10;
    VARIANT args[2];
    VariantInit(&args[0]);
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = vlcom::AnsiToBstr("C:\\Diktate\\Müller.wav");
    VariantInit(&args[1]);
    V_VT(&args[1]) = VT_I4 | VT_BYREF;
    V_I4REF(&args[1]) = &effect;
    c.point.Fire(7, args, 2);

    EXPECT_EQ(a.texts, std::vector<std::string>{"C:\\Diktate\\Müller.wav"});
    EXPECT_EQ(b.texts, std::vector<std::string>{"C:\\Diktate\\Müller.wav"});
    EXPECT_EQ(effect, 12);  // both sinks wrote through the reference
    EXPECT_EQ(vlcom::BstrToAnsi(V_BSTR(&args[0])), "C:\\Diktate\\Müller.wav");  // the caller's own stays
    VariantClear(&args[0]);

    EXPECT_EQ(c.point.Unadvise(ca), S_OK);
    EXPECT_EQ(c.point.Unadvise(ca), CONNECT_E_NOCONNECTION);
    c.point.Fire(8);
    EXPECT_EQ(a.calls, std::vector<DISPID>{7});
    EXPECT_EQ(b.calls, (std::vector<DISPID>{7, 8}));
    EXPECT_EQ(c.point.Unadvise(cb), S_OK);
    EXPECT_EQ(a.refs, 1u);  // every reference taken was given back
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(c.refs, 1u);
}

TEST(ConnectionPoint, SinksThatDisconnectOrConnectWhileAnEventIsRaised) {
    Container c;
    Sink first, second, late;
    DWORD c1 = 0, c2 = 0, c3 = 0;
    ASSERT_EQ(c.point.Advise(&first, &c1), S_OK);
    ASSERT_EQ(c.point.Advise(&second, &c2), S_OK);
    // The first handler disconnects the second sink and connects another.
    first.during = [&] {
        c.point.Unadvise(c2);
        c.point.Advise(&late, &c3);
    };
    c.point.Fire(1);
    EXPECT_EQ(second.calls.size(), 1u);  // still called in this round
    EXPECT_TRUE(late.calls.empty());     // joins from the next round on
    first.during = nullptr;
    c.point.Fire(2);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(late.calls, std::vector<DISPID>{2});
    EXPECT_EQ(second.refs, 1u);
    c.point.Unadvise(c1);
    c.point.Unadvise(c3);
}

TEST(ConnectionPoint, RefusesWhatCannotTakeTheEventsAndAnswersForItsContainer) {
    Container c;
    Sink noDispatch(false);
    DWORD cookie = 99;
    EXPECT_EQ(c.point.Advise(&noDispatch, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(c.point.Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(noDispatch.refs, 1u);

    IConnectionPoint* found = nullptr;
    EXPECT_EQ(c.FindConnectionPoint(IID_IDispatch, &found), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(c.FindConnectionPoint(kEvents, &found), S_OK);
    EXPECT_EQ(c.refs, 2u);  // the point's references are the container's
    IConnectionPointContainer* back = nullptr;
    ASSERT_EQ(found->GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, static_cast<IConnectionPointContainer*>(&c));
    back->Release();
    found->Release();
    EXPECT_EQ(c.refs, 1u);

    GUID source = {};
    EXPECT_EQ(vlcom::SingleSourceGuid(c.point, GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_TRUE(IsEqualIID(source, kEvents));
    EXPECT_EQ(vlcom::SingleSourceGuid(c.point, 12345, &source), E_INVALIDARG);
    EXPECT_TRUE(IsEqualIID(source, GUID_NULL));
}

}  // namespace
