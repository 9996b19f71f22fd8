/*
 * Reaches each fake through its own loaded module. Every call looks the fake's export up by name
 * with GetProcAddress, so a module that failed to load or lacks the export turns the call into a
 * no-op that answers false, an empty text or -1. The hand-microphone driver is also written into
 * the MCI key when the object is built. The foot-switch folder stays in the library search
 * directories for as long as its object lives.
 */
#include "devices/testing/FakeDevices.h"

namespace vl::dev::testing {

namespace {

template <class F>
F Export(HMODULE m, const char* name) {
    // A null module gives null without calling GetProcAddress; the cast through void* turns the
    // FARPROC into the wanted function type.
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// A text export of a fake: f(buf, size) fills buf.
std::string TextOf(HMODULE m, const char* name) {
    // A missing export leaves buf all zeros, so the text comes back empty; a present one gets the
    // full 4096 bytes to fill.
    auto f = Export<int(__stdcall*)(char*, int)>(m, name);
    char buf[4096] = {};
    if (f) f(buf, sizeof buf);
    return buf;
}

}  // namespace

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    // With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the result is empty.
    return s.substr(0, s.find_last_of('\\') + 1);
}

TFakeDictCtrl::TFakeDictCtrl() {
    const std::string driver = ProgramFolder() + "VLFakeDictCtrl.dll";
    module_ = LoadLibraryA(driver.c_str());
    HKEY key = nullptr;
    // registered_ stays false when the key can't be created or the value can't be written; the
    // size written counts the terminating zero.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\MCI", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        registered_ = RegSetValueExA(key, "DictCtrl", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver.c_str()),
                                     static_cast<DWORD>(driver.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
}

TFakeDictCtrl::~TFakeDictCtrl() {
    if (module_) FreeLibrary(module_);
}

bool TFakeDictCtrl::Press(uint32_t code) const {
    auto f = Export<BOOL(__stdcall*)(DWORD)>(module_, "FakeDictCtrlPress");
    return f && f(code);
}

std::string TFakeDictCtrl::TakeLog() const { return TextOf(module_, "FakeDictCtrlTakeLog"); }

std::string TFakeDictCtrl::Lamp() const { return TextOf(module_, "FakeDictCtrlLamp"); }

int TFakeDictCtrl::OpenCount() const {
    auto f = Export<int(__stdcall*)()>(module_, "FakeDictCtrlOpenCount");
    // -1 tells a missing module or export apart from a count of zero.
    return f ? f() : -1;
}

TFakeFootSwitchLibraries::TFakeFootSwitchLibraries() {
    const std::string folder = ProgramFolder() + "fakevendor";
    std::wstring wide(folder.begin(), folder.end());
    // The cookie is kept so the destructor removes this folder again; when AddDllDirectory fails
    // it is null and the destructor skips the removal.
    cookie_ = AddDllDirectory(wide.c_str());
    usb_ = LoadLibraryA((folder + "\\DSSUSBF.dll").c_str());
    serial_ = LoadLibraryA((folder + "\\DSSFSAPI.dll").c_str());
}

TFakeFootSwitchLibraries::~TFakeFootSwitchLibraries() {
    if (cookie_) RemoveDllDirectory(cookie_);
    if (usb_) FreeLibrary(usb_);
    if (serial_) FreeLibrary(serial_);
}

void TFakeFootSwitchLibraries::Script(int32_t infoResult, int32_t present, int32_t openResult,
                                      int32_t closeResult) const {
    // Does nothing when the USB library or its export is missing.
    if (auto f = Export<void(__stdcall*)(int32_t, int32_t, int32_t, int32_t)>(usb_, "FakeFootSWScript"))
        f(infoResult, present, openResult, closeResult);
}

bool TFakeFootSwitchLibraries::Press(WPARAM code) const {
    auto f = Export<BOOL(__stdcall*)(WPARAM)>(usb_, "FakeFootSWPress");
    return f && f(code);
}

std::string TFakeFootSwitchLibraries::TakeCalls() const { return TextOf(usb_, "FakeFootSWTakeCalls"); }

}  // namespace vl::dev::testing
