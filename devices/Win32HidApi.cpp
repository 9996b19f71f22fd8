/*
 * Implements THidApi on Win32, and Win32HidApi hands out one shared instance. ListInterfaces
 * enumerates present HID interfaces through SetupAPI and fills one THidInterfaceInfo per
 * interface. The path in that record is what Open takes, and the other calls work on a handle Open
 * returned, through the HID library. ReadReport runs an overlapped read that a caller's stop event
 * can cut short, so it is built for a handle opened with overlapped true.
 */
#include "devices/THidApi.h"

#include <cfgmgr32.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

namespace vl::dev {

namespace {

// Reads one text property of a device, or gives empty text when the property is missing or larger
// than the buffer. One byte less than the buffer is handed over, so the zeroed last byte always
// ends the string.
std::string RegistryText(HDEVINFO set, SP_DEVINFO_DATA& dev, DWORD property) {
    char buf[1024] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, &dev, property, &type, reinterpret_cast<BYTE*>(buf), sizeof buf - 1,
                                           nullptr))
        return {};
    return buf;  // a multi-string gives its first entry
}

class TWin32HidApi final : public THidApi {
public:
    bool ListInterfaces(std::vector<THidInterfaceInfo>& out) override {
        out.clear();
        GUID hidGuid;
        HidD_GetHidGuid(&hidGuid);
        // DIGCF_DEVICEINTERFACE makes the set list interfaces of the HID class, and DIGCF_PRESENT
        // restricts it to connected devices.
        HDEVINFO set = SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) return false;
        for (DWORD i = 0;; ++i) {
            SP_DEVICE_INTERFACE_DATA itf{};
            itf.cbSize = sizeof itf;
            // The list ends at the first index with no interface, and also on any other
            // enumeration failure.
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, i, &itf)) break;
            DWORD need = 0;
            // Without a buffer this call only reports the size needed. It fails by design, and its
            // result is ignored.
            SetupDiGetDeviceInterfaceDetailA(set, &itf, nullptr, 0, &need, nullptr);
            // A size smaller than the fixed part is unusable, so this interface is skipped.
            if (need < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
            std::vector<char> mem(need);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(mem.data());
            // cbSize must be the size of the fixed structure, not of the whole buffer.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            SP_DEVINFO_DATA dev{};
            dev.cbSize = sizeof dev;
            if (!SetupDiGetDeviceInterfaceDetailA(set, &itf, detail, need, nullptr, &dev)) continue;
            THidInterfaceInfo info;
            info.path = detail->DevicePath;
            info.deviceNumber = dev.DevInst;
            info.pnpClass = RegistryText(set, dev, SPDRP_CLASS);
            info.description = RegistryText(set, dev, SPDRP_DEVICEDESC);
            info.friendlyName = RegistryText(set, dev, SPDRP_FRIENDLYNAME);
            info.hardwareId = RegistryText(set, dev, SPDRP_HARDWAREID);
            info.manufacturer = RegistryText(set, dev, SPDRP_MFG);
            out.push_back(std::move(info));
        }
        SetupDiDestroyDeviceInfoList(set);
        return true;
    }

    HANDLE Open(const std::string& path, DWORD access, bool overlapped) override {
        return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    }

    // INVALID_HANDLE_VALUE is ignored, so the result of a failed Open can be passed here without a
    // check.
    void Close(HANDLE h) override {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }

    void CancelIo(HANDLE h) override {
        if (h != INVALID_HANDLE_VALUE) ::CancelIo(h);
    }

    bool GetAttributes(HANDLE h, uint16_t& vendor, uint16_t& product, uint16_t& version) override {
        HIDD_ATTRIBUTES a{};
        a.Size = sizeof a;
        if (!HidD_GetAttributes(h, &a)) return false;
        vendor = a.VendorID;
        product = a.ProductID;
        version = a.VersionNumber;
        return true;
    }

    bool GetReportLengths(HANDLE h, uint16_t& input, uint16_t& output, uint16_t& feature) override {
        PHIDP_PREPARSED_DATA data = nullptr;
        if (!HidD_GetPreparsedData(h, &data)) return false;
        HIDP_CAPS caps{};
        const bool ok = HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS;
        // Freed before ok is tested, so the preparsed data is released on both paths.
        HidD_FreePreparsedData(data);
        if (!ok) return false;
        input = caps.InputReportByteLength;
        output = caps.OutputReportByteLength;
        feature = caps.FeatureReportByteLength;
        return true;
    }

    bool GetString(HANDLE h, THidString which, std::wstring& out) override {
        wchar_t buf[256] = {};
        BOOLEAN ok = FALSE;
        switch (which) {
        // The length is in bytes. One wchar_t of the 256 is held back, so the zeroed buffer stays
        // terminated even when the string fills it.
        case THidString::Manufacturer: ok = HidD_GetManufacturerString(h, buf, sizeof buf - sizeof(wchar_t)); break;
        case THidString::Product: ok = HidD_GetProductString(h, buf, sizeof buf - sizeof(wchar_t)); break;
        case THidString::SerialNumber: ok = HidD_GetSerialNumberString(h, buf, sizeof buf - sizeof(wchar_t)); break;
        }
        if (!ok) return false;
        out = buf;
        return true;
    }

    // Returns Ok with got bytes, Stopped when stop was signalled first, and Failed otherwise.
    THidReadResult ReadReport(HANDLE h, uint8_t* buf, DWORD len, DWORD& got, HANDLE stop) override {
        got = 0;
        OVERLAPPED ov{};
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!ov.hEvent) return THidReadResult::Failed;
        THidReadResult result = THidReadResult::Ok;
        // No byte count is asked for here; got comes from GetOverlappedResult below.
        if (!ReadFile(h, buf, len, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
            result = THidReadResult::Failed;
        } else {
            const HANDLE waits[2] = {ov.hEvent, stop};
            for (;;) {
                // Waits alertably in 200 ms slices. A timeout or a completed APC just loops back
                // to the wait.
                DWORD w = WaitForMultipleObjectsEx(2, waits, FALSE, 200, TRUE);
                // The read's event comes before stop, so a finished read wins over a stop
                // signalled at the same moment.
                if (w == WAIT_OBJECT_0) break;
                if (w == WAIT_OBJECT_0 + 1) {
                    result = THidReadResult::Stopped;
                    ::CancelIo(h);
                    break;
                }
                if (w == WAIT_FAILED) {
                    result = THidReadResult::Failed;
                    ::CancelIo(h);
                    break;
                }
            }
            // The buffer and the OVERLAPPED belong to the read until it is over.
            if (!GetOverlappedResult(h, &ov, &got, TRUE) && result == THidReadResult::Ok)
                result = THidReadResult::Failed;
        }
        // Closed only after GetOverlappedResult has waited the read out.
        CloseHandle(ov.hEvent);
        return result;
    }
};

}  // namespace

THidApi& Win32HidApi() {
    static TWin32HidApi api;
    return api;
}

}  // namespace vl::dev
