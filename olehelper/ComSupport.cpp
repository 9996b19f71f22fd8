#include "olehelper/ComSupport.h"

#include "olehelper/OleGlue32Ifaces.h"

#include <vector>

namespace olehelper {
namespace {

LONG g_moduleRefs = 0;

}  // namespace

void ModuleAddRef() { InterlockedIncrement(&g_moduleRefs); }
void ModuleRelease() { InterlockedDecrement(&g_moduleRefs); }
LONG ModuleRefCount() { return InterlockedCompareExchange(&g_moduleRefs, 0, 0); }

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

HRESULT LoadModuleTypeInfo(REFGUID guid, ITypeInfo** info) {
  *info = nullptr;
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(ThisModule(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &lib);
  if (FAILED(hr)) return hr;
  hr = lib->GetTypeInfoOfGuid(guid, info);
  lib->Release();
  return hr;
}

BSTR CodePageToBstr(UINT codePage, const std::string& text) {
  int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, UINT(n > 0 ? n : 0));
  if (out && n > 0) MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out, n);
  return out;
}

BSTR AnsiToBstr(const std::string& text) { return CodePageToBstr(CP_ACP, text); }

std::string BstrToAnsi(BSTR text) {
  UINT len = text ? SysStringLen(text) : 0;
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text, int(len), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, int(len), out.data(), n, nullptr, nullptr);
  return out;
}

HRESULT FailWithText(REFCLSID clsid, const char* fallbackProgId, const std::string& text) {
  if (text.empty()) {
    SetErrorInfo(0, nullptr);
    return E_FAIL;
  }
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return E_FAIL;
  BSTR description = AnsiToBstr(text);
  create->SetDescription(description);
  SysFreeString(description);
  LPOLESTR progId = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId))) {
    create->SetSource(progId);
    CoTaskMemFree(progId);
  } else {
    // Not registered (loaded by file): the ProgID is known all the same.
    BSTR source = AnsiToBstr(fallbackProgId);
    create->SetSource(source);
    SysFreeString(source);
  }
  create->SetGUID(GUID_NULL);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
  return E_FAIL;
}

void Trace(const char* text) {
  std::string line(text);
  line += '\n';
  OutputDebugStringA(line.c_str());
}

}  // namespace olehelper
