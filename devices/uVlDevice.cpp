/*
 * Dispatches the library's device calls to device modules held in a fixed table keyed by device
 * code, and the pocket-recorder calls to a second table keyed by recorder family. OpenDevice stops
 * the recorder arrival listener, closes any module open under another code, records DeviceCode,
 * opens the module for the code and restarts the listener unless SkipListenFlag is set.
 * CloseDevice closes the module of the stored DeviceCode. The state word, host window and event
 * memory declared in uVAR.h are shared with the modules; InitDeviceLibrary resets them together
 * with the code and the skip flag.
 */
#include "devices/uVlDevice.h"

#include "devices/DS3000Import.h"
#include "devices/DPM9400.h"
#include "devices/DS330.h"
#include "devices/DS330Import.h"
#include "devices/DevListen.h"
#include "devices/G536ComPort.h"
#include "devices/G536Raw.h"
#include "devices/LFH109Game.h"
#include "devices/OlympusQ24.h"
#include "devices/PhillipsLFH109.h"
#include "devices/SpeechMike6174.h"
#include "devices/THidDeviceModule.h"
#include "devices/VendorFootSwitch.h"
#include "devices/W10Import.h"
#include "devices/uVAR.h"

namespace vl::dev {

// Stays 9999 until an OpenDevice with a code other than 999; CloseDevice leaves it unchanged, so
// it still names the last device after a close.
int32_t DeviceCode = kNoDevice;
// True only when SetSkipListen received exactly 1.
bool SkipListenFlag = false;

namespace {

// Null means CommApi() hands out Win32CommApi().
TCommApi* gCommApi = nullptr;

// One row per device code. Serial modules use the port, the others ignore it; close and isOpen
// take no arguments, so each module keeps its own open state.
struct TDeviceModule {
    int32_t code;
    int32_t (*open)(const std::string& port, HWND host);
    int32_t (*close)();
    bool (*isOpen)();
};

// The device modules by code. Codes whose modules this library does not
// carry answer as unknown codes.
const TDeviceModule kModules[] = {
    {0, [](const std::string& port, HWND host) { return OlympusQ24::Open(port, host, CommApi()); }, OlympusQ24::Close,
     OlympusQ24::IsOpen},
    {1, [](const std::string& port, HWND host) { return G536Raw::Open(port, host, CommApi()); }, G536Raw::Close,
     G536Raw::IsOpen},
    {2, [](const std::string&, HWND host) { return SpeechMike6174::Open(host); }, SpeechMike6174::Close,
     SpeechMike6174::IsOpen},
    {3, [](const std::string& port, HWND host) { return PhillipsLFH109::Open(port, host, CommApi()); }, PhillipsLFH109::Close,
     PhillipsLFH109::IsOpen},
    {4, [](const std::string& port, HWND host) { return G536ComPort::Open(port, host, CommApi()); }, G536ComPort::Close,
     G536ComPort::IsOpen},
    {100, [](const std::string&, HWND host) { return HidModule(100)->Open(host, HidApi()); },
     [] { return HidModule(100)->Close(); }, [] { return HidModule(100)->IsOpen(); }},
    {101, [](const std::string&, HWND host) { return HidModule(101)->Open(host, HidApi()); },
     [] { return HidModule(101)->Close(); }, [] { return HidModule(101)->IsOpen(); }},
    {102, [](const std::string&, HWND host) { return HidModule(102)->Open(host, HidApi()); },
     [] { return HidModule(102)->Close(); }, [] { return HidModule(102)->IsOpen(); }},
    // 104 has no open; its close only lets the host window go.
    {104, [](const std::string&, HWND) { return -1; }, [] { HostWindow = nullptr; return 0; }, [] { return false; }},
    {105, [](const std::string&, HWND host) { return VendorFootSwitch::Open(host); }, VendorFootSwitch::Close,
     VendorFootSwitch::IsOpen},
    {106, [](const std::string&, HWND host) { return HidModule(106)->Open(host, HidApi()); },
     [] { return HidModule(106)->Close(); }, [] { return HidModule(106)->IsOpen(); }},
    {200, [](const std::string&, HWND host) { return LFH109Game::Open(host); }, LFH109Game::Close, LFH109Game::IsOpen},
    {103, [](const std::string&, HWND host) { return DS330::Open(host); }, DS330::Close, DS330::IsOpen},
    {107, [](const std::string&, HWND host) { return DPM9400::Open(host); }, DPM9400::Close, DPM9400::IsOpen},
};

// One row per recorder family; list fills the text, which ListRecorderFiles then hands to the
// caller's slot.
struct TRecorderFamilyModule {
    int32_t family;
    int32_t (*list)(HWND window, std::string& text);
    int32_t (*download)(const std::string& target, int32_t folder, int32_t file);
    int32_t (*erase)(int32_t folder, int32_t file);
};

// The pocket-recorder modules by RecorderFamily.
template <const TRecorderFamily& F>
constexpr TRecorderFamilyModule VendorFamily() {
    // F is a reference template argument, so these lambdas capture nothing, convert to plain
    // function pointers and still reach the family's data.
    return {F.number, [](HWND w, std::string& t) { return ListRecorder(F, w, t); },
            [](const std::string& t, int32_t folder, int32_t file) { return DownloadRecording(F, t, folder, file); },
            [](int32_t folder, int32_t file) { return DeleteRecording(F, folder, file); }};
}

// The family 3 row is written out because DPM9400's list takes no window; the other rows take
// their number from F.number.
const TRecorderFamilyModule kFamilies[] = {
    VendorFamily<DS330Import::Family>(),
    VendorFamily<DS3000Import::Family>(),
    VendorFamily<W10Import::Family>(),
    {3, [](HWND, std::string& t) { return DPM9400::List(t); }, DPM9400::Download, DPM9400::Delete},
};

// Linear search, first match wins; null for an unknown family, which the recorder calls turn into
// -1.
const TRecorderFamilyModule* FamilyOf(int32_t family) {
    for (const auto& f : kFamilies)
        if (f.family == family) return &f;
    return nullptr;
}

// Code 104 is found here, so IsDeviceCodeKnown(104) is true although its open always answers -1.
const TDeviceModule* ModuleOf(int32_t code) {
    for (const auto& m : kModules)
        if (m.code == code) return &m;
    return nullptr;
}

// The recorder arrival listener runs beside every open device.
void StopArrivalListener() { DevListen::Stop(); }
int32_t StartArrivalListener(HWND host, HWND deviceChangeWindow) { return DevListen::Start(host, deviceChangeWindow); }

}  // namespace

// Unlike BeginDeviceSession, this also resets DeviceCode to 9999 and clears SkipListenFlag.
void InitDeviceLibrary() {
    DeviceCode = kNoDevice;
    DeviceState = 0;
    PreviousEvent = 0;
    HostWindow = nullptr;
    LastEventText.clear();
    SkipListenFlag = false;
}

// Asks every module rather than the one of DeviceCode, so a module open under any code is closed;
// the arrival listener is not touched.
void CloseOpenDevice() {
    for (const auto& m : kModules)
        if (m.isOpen()) m.close();
    DeviceState = 0;
}

void SetCommApi(TCommApi* api) { gCommApi = api; }

TCommApi& CommApi() { return gCommApi ? *gCommApi : Win32CommApi(); }

bool IsDeviceCodeKnown(int32_t code) { return ModuleOf(code) != nullptr; }

// Code 999 only (re)starts the listener and leaves DeviceCode and any open module alone.
int32_t OpenDevice(const std::string& port, HWND host, int32_t code, HWND deviceChangeWindow) {
    // The listener is stopped before the open so that it can be started again afterwards for the
    // new host window.
    if (!SkipListenFlag) StopArrivalListener();
    if (code != kListenerOnly) {
        // One device at a time: a device left open under another code would
        // keep its port and threads with nobody to close them.
        for (const auto& m : kModules)
            if (m.code != code && m.isOpen()) m.close();
        // Set even for a code with no module: the open then answers -1 and StatusOfDevice answers
        // -1 for that code.
        DeviceCode = code;
    }
    DeviceState = 0;
    int32_t result = -1;
    if (const TDeviceModule* m = ModuleOf(code)) {
        result = m->open(port, host);
    } else if (code == kListenerOnly) {
        // With 999 and SkipListenFlag set the answer is 0 and nothing is started.
        result = SkipListenFlag ? 0 : StartArrivalListener(host, deviceChangeWindow);
    }
    // Runs whatever the module's open answered; the listener's own result is discarded.
    if (code != kListenerOnly && !SkipListenFlag) StartArrivalListener(host, deviceChangeWindow);
    return result;
}

// -1 only when no device code was ever set.
int32_t CloseDevice() {
    if (DeviceCode == kNoDevice) return -1;
    DeviceState = 0;
    const TDeviceModule* m = ModuleOf(DeviceCode);
    int32_t result = m ? m->close() : -1;
    if (!SkipListenFlag) StopArrivalListener();
    return result;
}

// DeviceCode 9999 or a code without a module gives -1; a known code gives the state word, 0 right
// after an open.
int32_t StatusOfDevice() {
    return IsDeviceCodeKnown(DeviceCode) ? static_cast<int32_t>(DeviceState) : -1;
}

// Any value other than 1 clears the flag.
void SetSkipListen(int32_t flag) { SkipListenFlag = flag == 1; }

int32_t ListRecorderFiles(int32_t family, HWND window, void* listSlot) {
    if (family == kNoRecorderFamily) return 0;
    const TRecorderFamilyModule* f = FamilyOf(family);
    if (!f) return -1;
    std::string text;
    const int32_t result = f->list(window, text);
    // The list succeeded but the text could not be placed in the slot: family 3 answers 1, every
    // other family 3.
    if (result == 0 && !AssignListText(listSlot, text)) return f->family == 3 ? 1 : 3;
    return result;
}

int32_t DownloadRecorderFile(int32_t family, const std::string& target, int32_t folder, int32_t file) {
    if (family == kNoRecorderFamily) return 0;
    const TRecorderFamilyModule* f = FamilyOf(family);
    return f ? f->download(target, folder, file) : -1;
}

int32_t DeleteRecorderFile(int32_t family, int32_t folder, int32_t file) {
    if (family == kNoRecorderFamily) return 0;
    const TRecorderFamilyModule* f = FamilyOf(family);
    return f ? f->erase(folder, file) : -1;
}

}  // namespace vl::dev
