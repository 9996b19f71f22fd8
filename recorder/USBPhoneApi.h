// The USB handset vendor's COM library as the recorder uses it: the
// creatable driver class (found by its ProgID), its device collection and the
// handset command object whose events arrive through a connection point as
// calls of the dispatch interface below.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

namespace vlpc {

inline constexpr const char* kUSBPhoneProgId = "USBPhoneLib.MmUSBPhoneDriver";
// {16D8A4B1-18BF-473F-81A4-892970281B96}
inline constexpr CLSID CLSID_MmUSBPhoneDriver = {
    0x16D8A4B1, 0x18BF, 0x473F, {0x81, 0xA4, 0x89, 0x29, 0x70, 0x28, 0x1B, 0x96}};
// {B612B62E-912D-4B7C-81B1-9A06CB135FB4}
inline constexpr IID IID_IUSBPhoneDriver = {
    0xB612B62E, 0x912D, 0x4B7C, {0x81, 0xB1, 0x9A, 0x06, 0xCB, 0x13, 0x5F, 0xB4}};
// {55417367-7009-4B0A-8575-09180ED89F53}
inline constexpr IID IID_IUSBPhoneDevices = {
    0x55417367, 0x7009, 0x4B0A, {0x85, 0x75, 0x09, 0x18, 0x0E, 0xD8, 0x9F, 0x53}};
// {47617EE3-BC06-443C-9741-11418666A5B4}
inline constexpr IID IID_IUSBPhoneCommands = {
    0x47617EE3, 0xBC06, 0x443C, {0x97, 0x41, 0x11, 0x41, 0x86, 0x66, 0xA5, 0xB4}};
// The outgoing (event) interface of the command object.
// {5C1E7A52-3D4B-4F0A-9E21-6B7D8C9A0F13}
inline constexpr IID DIID_USBPhoneCommandsEvents = {
    0x5C1E7A52, 0x3D4B, 0x4F0A, {0x9E, 0x21, 0x6B, 0x7D, 0x8C, 0x9A, 0x0F, 0x13}};

// Dispatch ids of the events; arguments as VT_I4.
namespace phone {
inline constexpr DISPID OnPhoneHook = 1;  // (code)
inline constexpr DISPID OnPhoneDTMF = 2;  // (code, button state)
inline constexpr DISPID OnPhoneFunc = 3;  // (code, button state)
inline constexpr DISPID OnError = 4;      // (kind)

inline constexpr long HookOn = 256, HookOff = 257;
inline constexpr long Dtmf0 = 512, Dtmf9 = 521, DtmfStar = 526, DtmfHash = 527;
inline constexpr long FuncFirst = 768, FuncLast = 778;
}  // namespace phone

struct IUSBPhoneCommands : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
};

struct IUSBPhoneDevices : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Count(long* count) = 0;
    // index: VT_I4 position from 1, or VT_BSTR device name.
    virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IUSBPhoneCommands** device) = 0;
};

struct IUSBPhoneDriver : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Devices(IUSBPhoneDevices** devices) = 0;
};

}  // namespace vlpc
