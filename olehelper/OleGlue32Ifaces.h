// C++ view of the OleGlue32 type library (OleGlue32.idl): identifiers and the
// vtable layouts that hosts and tests use.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

inline constexpr GUID LIBID_MYOLEGLUE32Lib = {0x6C599874, 0x9C9B, 0x401A, {0x81, 0x87, 0x41, 0x41, 0xB3, 0x94, 0x3D, 0x07}};
inline constexpr GUID CLSID_OleHelper = {0x005649B1, 0x546C, 0x48FE, {0x93, 0x93, 0xD0, 0xFF, 0x4E, 0xAC, 0x51, 0xA9}};
inline constexpr GUID CLSID_ClipBoardHelper = {0x2AB7F60F, 0x7D78, 0x4304, {0x8C, 0x3F, 0x58, 0x0E, 0xCB, 0x91, 0x49, 0xED}};
inline constexpr GUID CLSID_OleGlobal = {0xDB2F3128, 0x47F4, 0x4CF1, {0xA3, 0xBB, 0xB6, 0x41, 0x6C, 0xD8, 0xB2, 0x35}};
inline constexpr GUID IID_IOleHelper = {0xBED21A92, 0x2F99, 0x493F, {0x90, 0x37, 0xC0, 0x0E, 0x3F, 0xDC, 0x48, 0xF9}};
inline constexpr GUID IID_IClipBoardHelper = {0xE71923A7, 0xACA7, 0x483A, {0xA7, 0x1A, 0x37, 0x3A, 0xEE, 0xF8, 0x0A, 0x2A}};
inline constexpr GUID IID_IOleGlobal = {0x96BF4F40, 0x6DCF, 0x4DF9, {0xB2, 0x8B, 0x34, 0x36, 0x1A, 0x54, 0xD1, 0x3F}};
inline constexpr GUID DIID__IOleHelperEvents = {0x5E3A10A2, 0x0AE1, 0x4280, {0xAE, 0xCB, 0x65, 0x49, 0xA8, 0xD6, 0xC8, 0xD9}};

// Dispatch ids of _IOleHelperEvents.
enum : DISPID { DISPID_DragOver = 1, DISPID_DragDrop = 2 };
// State argument of DragOver.
enum : LONG { DragStateEnter = 0, DragStateLeave = 1, DragStateOver = 2 };

// The reader methods OleHelper and ClipBoardHelper share, first in both
// interfaces; SaveVirtualFile follows (in OleHelper after RegisterDragDrop).
#define OLEGLUE32_READER_METHODS                                                       \
  virtual HRESULT STDMETHODCALLTYPE GetData(LONG Format, VARIANT* Data) = 0;           \
  virtual HRESULT STDMETHODCALLTYPE GetFileCount(LONG* Count) = 0;                     \
  virtual HRESULT STDMETHODCALLTYPE GetFileName(LONG Index, BSTR* Name) = 0;           \
  virtual HRESULT STDMETHODCALLTYPE GetFormat(LONG Format, VARIANT_BOOL* Present) = 0; \
  virtual HRESULT STDMETHODCALLTYPE GetVirtualFileCount(LONG* Count) = 0;              \
  virtual HRESULT STDMETHODCALLTYPE GetVirtualFileName(LONG Index, BSTR* Name) = 0;

struct IOleHelper : public IDispatch {
  OLEGLUE32_READER_METHODS
  virtual HRESULT STDMETHODCALLTYPE RegisterDragDrop(LONG hWnd, VARIANT_BOOL* Done) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveVirtualFile(LONG Index, BSTR Path, BSTR FileName, VARIANT_BOOL* Done) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterDragDrop(VARIANT_BOOL* Done) = 0;
};

struct IClipBoardHelper : public IDispatch {
  OLEGLUE32_READER_METHODS
  virtual HRESULT STDMETHODCALLTYPE SaveVirtualFile(LONG Index, BSTR Path, BSTR FileName, VARIANT_BOOL* Done) = 0;
};

// Not dual: the number is the direct result, not a status.
struct IOleGlobal : public IUnknown {
  virtual LONG STDMETHODCALLTYPE RegisterClipboardFormat(BSTR FormatName) = 0;
};
