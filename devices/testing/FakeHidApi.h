// A scripted HID bus for the tests: devices with vendor and product
// numbers, product strings and queued input reports, which a test plugs in,
// feeds and pulls out.
#pragma once

#include "devices/THidApi.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vl::dev::testing {

struct TFakeHidDevice {
    std::string path;
    DWORD deviceNumber = 0;
    std::string pnpClass = "HIDClass";
    std::string description;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::wstring productName;
    uint16_t inputLength = 2;
    bool readWriteRefused = false;  // opens with no access only
    bool readsFail = false;         // every read fails at once
};

class TFakeHidApi final : public THidApi {
public:
    // Plugs a device in (the path identifies it).
    void Plug(const TFakeHidDevice& dev);
    // Pulls it out: its reads fail from now on.
    void Unplug(const std::string& path);
    // Queues one input report (byte 0 the report number).
    void PushReport(const std::string& path, std::vector<uint8_t> report);
    void SetListingFails(bool fails);

    // Reads started on the device, and handles of it open now.
    int ReadCalls(const std::string& path) const;
    int OpenHandles() const;

    bool ListInterfaces(std::vector<THidInterfaceInfo>& out) override;
    HANDLE Open(const std::string& path, DWORD access, bool overlapped) override;
    void Close(HANDLE h) override;
    void CancelIo(HANDLE h) override {}
    bool GetAttributes(HANDLE h, uint16_t& vendor, uint16_t& product, uint16_t& version) override;
    bool GetReportLengths(HANDLE h, uint16_t& input, uint16_t& output, uint16_t& feature) override;
    bool GetString(HANDLE h, THidString which, std::wstring& out) override;
    THidReadResult ReadReport(HANDLE h, uint8_t* buf, DWORD len, DWORD& got, HANDLE stop) override;

private:
    struct TEntry {
        TFakeHidDevice dev;
        bool plugged = true;
        std::deque<std::vector<uint8_t>> reports;
        int reads = 0;
    };
    struct THandle {
        std::string path;
        DWORD access;
    };
    // Under mu_; null when the handle is unknown or its device gone.
    TEntry* EntryOf(HANDLE h, DWORD* access = nullptr);

    mutable std::mutex mu_;
    std::map<std::string, TEntry> devices_;
    std::vector<std::string> order_;
    std::map<uintptr_t, THandle> handles_;
    uintptr_t nextHandle_ = 0x4000;
    bool listingFails_ = false;
};

}  // namespace vl::dev::testing
