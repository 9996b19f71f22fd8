// The small COM scaffolding the OleGlue32 classes share: the library's object
// count, type information from the library's own type library, error
// information, text conversion, traces and a class factory.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>

namespace olehelper {

// Live objects and server locks; DllCanUnloadNow is true at zero.
void ModuleAddRef();
void ModuleRelease();
LONG ModuleRefCount();

// The module this code is linked into (the DLL, or a test program).
HMODULE ThisModule();

// Type information of one interface from the type library resource of this
// module (LoadTypeLibEx without registration).
HRESULT LoadModuleTypeInfo(REFGUID guid, ITypeInfo** info);

// Sets the thread's error information (description from the ANSI code page,
// source = the class's ProgID) and returns E_FAIL. An empty text clears it.
HRESULT FailWithText(REFCLSID clsid, const char* fallbackProgId, const std::string& text);

BSTR AnsiToBstr(const std::string& text);
BSTR CodePageToBstr(UINT codePage, const std::string& text);
std::string BstrToAnsi(BSTR text);

// One line to the debugger output.
void Trace(const char* text);

// Holds one COM reference and releases it.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* Get() const { return p_; }
  T** Put() { Reset(); return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() { if (p_) { p_->Release(); p_ = nullptr; } }
 private:
  T* p_ = nullptr;
};

// IDispatch of a dual interface through its type information.
template <class Iface>
class DualDispatch : public Iface {
 protected:
  explicit DualDispatch(REFIID iid) { LoadModuleTypeInfo(iid, &typeInfo_); }
  ~DualDispatch() { if (typeInfo_) typeInfo_->Release(); }

 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = typeInfo_ ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (!typeInfo_) return TYPE_E_ELEMENTNOTFOUND;
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!typeInfo_) return E_UNEXPECTED;
    return DispGetIDsOfNames(typeInfo_, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override {
    if (!typeInfo_) return E_UNEXPECTED;
    return typeInfo_->Invoke(static_cast<Iface*>(this), id, flags, params, result, excep, argErr);
  }

 private:
  ITypeInfo* typeInfo_ = nullptr;
};

// Class factory of one class: T::CreateInstance(REFIID, void**).
template <class T>
class ClassFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Class objects live as long as the library; only LockServer holds it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return T::CreateInstance(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) ModuleAddRef(); else ModuleRelease();
    return S_OK;
  }
};

}  // namespace olehelper
