/*
 * Implements TUsbHubApi on Win32 by sending USB device-control requests to host controllers and
 * hubs opened by name, and Win32UsbHubApi hands out one shared instance. A caller opens controller
 * n, asks it for its root hub's name, and opens that hub by the name. From the hub it then asks
 * for the port count, the per-port connection data and the name behind a port. Replies come back
 * as raw buffers, which NarrowName, ParsePortCount and ParseConnectionInfo read.
 */
#include "devices/RecorderModels.h"
#include "devices/TUsbHubApi.h"

#include <cstring>

namespace vl::dev {

namespace {

constexpr DWORD kGetRootHubName = 0x220408;        // to a host controller
constexpr DWORD kGetNodeInformation = 0x220408;    // to a hub
constexpr DWORD kGetConnectionInformation = 0x22040C;
constexpr DWORD kGetConnectionName = 0x220414;

// The request goes in and the reply comes back in the same buffer. A reply longer than the buffer
// counts as a failure.
bool Control(HANDLE h, DWORD code, uint8_t* buf, DWORD size, DWORD& got) {
    got = 0;
    return DeviceIoControl(h, code, buf, size, buf, size, &got, nullptr) && got <= size;
}

class TWin32UsbHubApi final : public TUsbHubApi {
public:
    HANDLE OpenController(int n) override {
        // Controllers are opened by number; for example, n 0 opens \\.\HCD0.
        const std::string name = "\\\\.\\HCD" + std::to_string(n);
        return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    HANDLE OpenHub(const std::string& name) override {
        // An empty name gives no path, so the open fails at once.
        if (name.empty()) return INVALID_HANDLE_VALUE;
        const std::string path = "\\\\.\\" + name;
        return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    void Close(HANDLE h) override {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool RootHubName(HANDLE controller, std::string& name) override {
        uint8_t buf[260] = {};
        DWORD got;
        // The name text starts after a 4-byte leading field, so a reply shorter than 4 bytes has
        // no name. For example, 40 bytes back leave 36 bytes of name.
        if (!Control(controller, kGetRootHubName, buf, sizeof buf, got) || got < 4) return false;
        name = NarrowName(buf + 4, got - 4);
        return !name.empty();
    }
    bool PortCount(HANDLE hub, int& ports) override {
        uint8_t buf[256] = {};
        DWORD got;
        return Control(hub, kGetNodeInformation, buf, sizeof buf, got) && ParsePortCount(buf, got, ports);
    }
    bool Connection(HANDLE hub, int port, TUsbConnection& out) override {
        uint8_t buf[256] = {};
        const uint32_t index = static_cast<uint32_t>(port);
        // The port number fills the first 4 bytes of the request; the reply then overwrites the
        // buffer.
        std::memcpy(buf, &index, 4);
        DWORD got;
        return Control(hub, kGetConnectionInformation, buf, sizeof buf, got) && ParseConnectionInfo(buf, got, out);
    }
    bool ConnectionName(HANDLE hub, int port, std::string& name) override {
        uint8_t buf[260] = {};
        const uint32_t index = static_cast<uint32_t>(port);
        std::memcpy(buf, &index, 4);
        DWORD got;
        // Here the name starts after 8 bytes of leading fields.
        if (!Control(hub, kGetConnectionName, buf, sizeof buf, got) || got < 8) return false;
        name = NarrowName(buf + 8, got - 8);
        return !name.empty();
    }
};

}  // namespace

TUsbHubApi& Win32UsbHubApi() {
    static TWin32UsbHubApi api;
    return api;
}

}  // namespace vl::dev
