/*
 * Advise stores one IDispatch reference per connection in sinks_ under a rising cookie, Unadvise
 * removes and releases it, and EnumConnections and Fire read that list. Fire works on a referenced
 * snapshot, so handlers may change the list while an event is raised. The free functions give a
 * container with a single point its FindConnectionPoint, EnumConnectionPoints and default-source
 * GUID answers.
 */
#include "soundkernel/libshared/com/ConnectionPoint.h"

#include "soundkernel/libshared/com/ComEnumerator.h"

namespace vlcom {

// Releases the references Advise took for sinks that never disconnected.
ConnectionPoint::~ConnectionPoint() {
    for (auto& s : sinks_) s.second->Release();
}

void ConnectionPoint::Fire(DISPID id, const VARIANT* args, UINT count) {
    // A sink may disconnect (or connect others) from inside its handler.
    std::vector<std::pair<DWORD, IDispatch*>> snapshot = sinks_;
    // The extra reference keeps a sink alive when a handler's Unadvise drops the list's reference
    // to it.
    for (auto& s : snapshot) s.second->AddRef();
    for (auto& s : snapshot) {
        // Fresh copies for each sink: VariantCopy duplicates BSTRs, so a sink that clears its
        // arguments leaves the next sink's intact. A VT_BYREF copy keeps the pointer, so writes
        // reach the caller's value.
        std::vector<VARIANT> own(count);
        for (UINT i = 0; i < count; ++i) {
            VariantInit(&own[i]);
            VariantCopy(&own[i], const_cast<VARIANT*>(&args[i]));
        }
        DISPPARAMS p{own.data(), nullptr, count, 0};
        // Events are void methods: no result is asked for.
        s.second->Invoke(id, IID_NULL, kEventLocale, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
        for (VARIANT& v : own) VariantClear(&v);
    }
    // This may be the last reference to a sink that disconnected during the round.
    for (auto& s : snapshot) s.second->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out) return E_POINTER;
    owner_->AddRef();
    *out = owner_;
    return S_OK;
}

// cookie is zeroed before any other check, so every failure, including a null sink, leaves 0
// behind.
HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    IDispatch* d = nullptr;
    // The event interface is a dispinterface: a sink that answers to it, or
    // to plain IDispatch (script sinks), takes the events.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&d))) || !d) {
        if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d)
            return CONNECT_E_CANNOTCONNECT;
    }
    // Cookies start at 1 and rise with each Advise; the same sink connected twice gets two entries
    // and two cookies.
    sinks_.emplace_back(nextCookie_, d);
    *cookie = nextCookie_++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first == cookie) {
            IDispatch* d = it->second;
            // The pointer is saved before erase invalidates the iterator. An unknown or already
            // removed cookie falls through to CONNECT_E_NOCONNECTION.
            sinks_.erase(it);
            d->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<CONNECTDATA> items;
    for (const auto& s : sinks_) items.push_back({s.second, s.first});
    return ConnectionEnumerator::Create(items, out);
}

// Only the exact source IID is found; IID_IDispatch is refused. The AddRef lands on the owning
// container.
HRESULT FindSingleConnectionPoint(ConnectionPoint& point, REFIID riid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, point.SourceIid())) return CONNECT_E_NOCONNECTION;
    point.AddRef();
    *out = &point;
    return S_OK;
}

HRESULT EnumSingleConnectionPoint(ConnectionPoint& point, IEnumConnectionPoints** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return ConnectionPointEnumerator::Create({&point}, out);
}

HRESULT SingleSourceGuid(const ConnectionPoint& point, DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    // Any other kind gets GUID_NULL together with E_INVALIDARG.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = point.SourceIid();
    return S_OK;
}

}  // namespace vlcom
