#include "devices/uVAR.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"

namespace vl::dev {

uint32_t DeviceState = 0;
uint32_t PreviousEvent = 0;
HWND HostWindow = nullptr;
std::string LastEventText;

namespace {

// Runs on the host thread. Texts are built per call and sent from the
// caller's own string, whatever their length.
int32_t Deliver(const std::string& text, bool isDeviceEvent) {
    if (isDeviceEvent && text == LastEventText) return 0;
    if (text.size() <= 1 || HostWindow == nullptr) return 0;
    if (isDeviceEvent) LastEventText = text;
    return static_cast<int32_t>(
        SendMessageA(HostWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

// The one path of every text: on the host thread at once, from a worker
// through the synchronize helper (the worker waits, as it would for a sent
// message).
int32_t DeliverOnHostThread(const std::string& text, bool isDeviceEvent) {
    int32_t result = 0;
    vl::Synchronize([&] { result = Deliver(text, isDeviceEvent); });
    return result;
}

}  // namespace

void BeginDeviceSession(HWND host) {
    HostWindow = host;
    DeviceState = 0;
    PreviousEvent = 0;
    LastEventText.clear();
}

int32_t SendDeviceEvent(const std::string& text) { return DeliverOnHostThread(text, true); }

int32_t SendHostText(const std::string& text) { return DeliverOnHostThread(text, false); }

std::string ProgressText(std::string_view path, std::string_view value) {
    return vl::MakeProgressText("PROGRESS", path, value);
}

int32_t SendProgress(std::string_view path, std::string_view value) {
    return SendHostText(ProgressText(path, value));
}

void PumpMessages() { vl::PumpMessages(); }

std::string ReadIniString(const char* section, const char* key, const char* def, const char* file) {
    return vl::ReadSetting(section, key, def, file);
}

std::string GetTempDir() {
    char buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof buf - 1, buf);
    std::string dir = n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
    if (dir.size() > 255) dir.resize(255);
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

}  // namespace vl::dev
