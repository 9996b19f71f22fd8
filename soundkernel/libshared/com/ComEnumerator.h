// An enumerator over a snapshot of items that hold COM references
// (IEnumConnectionPoints, IEnumConnections): each item handed out carries a
// reference of its own, as the enumeration contract asks.
#pragma once

#include "soundkernel/libshared/com/ComModule.h"

#include <ocidl.h>

#include <new>
#include <vector>

namespace vlcom {

// Each item kind yields the IUnknown whose reference is held: the connection point itself, or the
// sink inside CONNECTDATA.
inline IUnknown* HeldUnknown(IConnectionPoint* item) { return item; }
inline IUnknown* HeldUnknown(const CONNECTDATA& item) { return item.pUnk; }

template <class IEnum, class Item, const IID& kIid>
class ComEnumerator final : public IEnum, public RefCounted {
public:
    // The enumerator takes a reference to every item of the snapshot.
    static HRESULT Create(const std::vector<Item>& items, IEnum** out) {
        if (!out) return E_POINTER;
        *out = new (std::nothrow) ComEnumerator(items);
        // The new object starts with the single reference RefCounted gives it, and that reference
        // becomes the caller's.
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIid)) {
            *ppv = static_cast<IEnum*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
        // A null fetched is accepted only when count is 0 or 1.
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        // Example: three items, pos_ 2, count 4; one item is copied, fetched becomes 1 and S_FALSE
        // is returned.
        for (; n < count && pos_ < items_.size(); ++n, ++pos_) {
            out[n] = items_[pos_];
            // Every item handed out carries its own reference for the caller to release; the
            // snapshot keeps its own.
            HeldUnknown(out[n])->AddRef();
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Example: five items, pos_ 3, Skip(4); left is 2, so pos_ moves to the end and S_FALSE is
        // returned.
        size_t left = items_.size() - pos_;
        if (count > left) {
            pos_ = items_.size();
            return S_FALSE;
        }
        pos_ += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnum** out) override {
        HRESULT hr = Create(items_, out);
        // The clone takes fresh references to the whole snapshot and goes on from the same
        // position.
        if (SUCCEEDED(hr)) static_cast<ComEnumerator*>(*out)->pos_ = pos_;
        return hr;
    }

private:
    explicit ComEnumerator(const std::vector<Item>& items) : items_(items) {
        // The snapshot's references last until the enumerator is destroyed, so its items outlive
        // any change to the list they were copied from.
        for (Item& i : items_) HeldUnknown(i)->AddRef();
    }
    ~ComEnumerator() override {
        for (Item& i : items_) HeldUnknown(i)->Release();
    }

    std::vector<Item> items_;
    size_t pos_ = 0;
};

using ConnectionPointEnumerator = ComEnumerator<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;
using ConnectionEnumerator = ComEnumerator<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;

}  // namespace vlcom
