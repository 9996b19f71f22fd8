// The platform calls the HID layer makes, behind one small interface: the
// library uses the SetupAPI/HID implementation, the tests a scripted one
// (no HID device exists on a build machine).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vl::dev {

// One present interface of the HID class as SetupAPI lists it.
struct THidInterfaceInfo {
    std::string path;          // device path, opened with CreateFile
    DWORD deviceNumber = 0;    // device-instance number of the configuration manager
    std::string pnpClass;      // registry property "Class" ("HIDClass", ...)
    std::string description;   // registry property "DeviceDesc"
    std::string friendlyName;
    std::string hardwareId;    // first of the hardware identifiers
    std::string manufacturer;  // registry property "Mfg"
};

enum class THidString { Manufacturer, Product, SerialNumber };

enum class THidReadResult { Ok, Failed, Stopped };

class THidApi {
public:
    virtual ~THidApi() = default;

    // The present interfaces of the HID class; false when listing failed.
    virtual bool ListInterfaces(std::vector<THidInterfaceInfo>& out) = 0;
    // CreateFile of a device path (shared read and write); access 0 opens
    // with no access. INVALID_HANDLE_VALUE on failure.
    virtual HANDLE Open(const std::string& path, DWORD access, bool overlapped) = 0;
    virtual void Close(HANDLE h) = 0;
    virtual void CancelIo(HANDLE h) = 0;
    // HidD_GetAttributes.
    virtual bool GetAttributes(HANDLE h, uint16_t& vendor, uint16_t& product, uint16_t& version) = 0;
    // HidD_GetPreparsedData and HidP_GetCaps: the report lengths in bytes
    // (report number included).
    virtual bool GetReportLengths(HANDLE h, uint16_t& input, uint16_t& output, uint16_t& feature) = 0;
    // HidD_Get*String.
    virtual bool GetString(HANDLE h, THidString which, std::wstring& out) = 0;
    // Reads one input report of len bytes on an overlapped handle, waiting
    // alertably in 200 ms steps; Stopped as soon as stop is signalled (the
    // read is cancelled and has completed before this returns).
    virtual THidReadResult ReadReport(HANDLE h, uint8_t* buf, DWORD len, DWORD& got, HANDLE stop) = 0;
};

// The SetupAPI/HID implementation.
THidApi& Win32HidApi();

}  // namespace vl::dev
