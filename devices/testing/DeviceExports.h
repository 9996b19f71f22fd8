// VLDevice.dll's exports as a loading program calls them, and the small
// helpers the tests of the exports share.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>

namespace vl::dev::testing {

using OpenFn = int32_t(__stdcall*)(const char*, HWND, int32_t, HWND);
using NoArgFn = int32_t(__stdcall*)();
using SkipFn = void(__stdcall*)(int32_t);
using LampFn = int32_t(__stdcall*)(int32_t, int32_t, int32_t);
using TextFn = void(__stdcall*)(const char*);
using WndFn = void(__stdcall*)(HWND);
using ListFn = int32_t(__stdcall*)(int32_t, HWND, void*);
using GetWavFn = int32_t(__stdcall*)(int32_t, const char*, int32_t, int32_t);
using DeleteFn = int32_t(__stdcall*)(int32_t, int32_t, int32_t);
using DecodeFn = int32_t(__stdcall*)(const char*, const char*);

// GetFolderAndFileListDVREx: its result, the list text into text (empty
// when none was handed over).
inline int32_t ListOf(ListFn list, int32_t family, HWND window, std::string& text) {
    BSTR slot = nullptr;
    const int32_t r = list(family, window, &slot);
    text = slot ? std::string(reinterpret_cast<const char*>(slot), SysStringByteLen(slot)) : std::string();
    SysFreeString(slot);
    return r;
}

// The device library's progress text: "PROGRESS" 0x01 path 0x01 value.
inline std::string Progress(const std::string& path, const std::string& value) {
    return std::string("PROGRESS\x01") + path + "\x01" + value;
}

}  // namespace vl::dev::testing
