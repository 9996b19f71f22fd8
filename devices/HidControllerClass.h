// The HID layer: a controller that lists the HID devices present and lists
// them again when the system reports a device change, and a device object
// per HID device with its attributes, report lengths and strings, and its
// overlapped input-report read.
#pragma once

#include "devices/THidApi.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vl::dev {

class TJvHidDevice {
public:
    // Opens the path for read and write (no access when that is refused),
    // reads what the handle gives and closes it again.
    TJvHidDevice(THidApi& api, THidInterfaceInfo pnp);
    ~TJvHidDevice();
    TJvHidDevice(const TJvHidDevice&) = delete;
    TJvHidDevice& operator=(const TJvHidDevice&) = delete;

    const THidInterfaceInfo& PnPInfo() const { return pnp_; }
    // False when the path could not be opened for read and write: such a
    // device has no attributes and no filter accepts it.
    bool HasAttributes() const { return hasAttributes_; }
    uint16_t VendorID() const { return vendor_; }
    uint16_t ProductID() const { return product_; }
    uint16_t Version() const { return version_; }
    uint16_t InputReportLength() const { return inputLength_; }
    const std::wstring& ManufacturerName() const { return manufacturer_; }
    const std::wstring& ProductName() const { return productName_; }
    const std::wstring& SerialNumber() const { return serial_; }

    bool CheckedOut() const { return checkedOut_; }
    bool Plugged() const { return plugged_; }

    // Reads one input report into buf (InputReportLength bytes) on the read
    // handle, which the first call opens; see THidApi::ReadReport.
    THidReadResult ReadReport(uint8_t* buf, HANDLE stop);
    // Closes the read handle (the reader's clean-up).
    void CloseReadHandle();
    // Closes every handle.
    void CloseAll();

private:
    friend class TJvHidDeviceController;

    THidApi& api_;
    THidInterfaceInfo pnp_;
    HANDLE readHandle_ = INVALID_HANDLE_VALUE;
    bool hasAttributes_ = false;
    uint16_t vendor_ = 0, product_ = 0, version_ = 0;
    uint16_t inputLength_ = 0, outputLength_ = 0, featureLength_ = 0;
    std::wstring manufacturer_, productName_, serial_;
    bool checkedOut_ = false;
    bool plugged_ = true;
};

class TJvHidDeviceController {
public:
    using TDeviceChange = std::function<void()>;
    using TDeviceUnplug = std::function<void(TJvHidDevice&)>;

    // Lists the devices present and starts watching for device changes on a
    // hidden window of the calling thread (its class is this library's). Raises std::runtime_error when a
    // controller already exists in this process or listing failed.
    explicit TJvHidDeviceController(THidApi& api);
    ~TJvHidDeviceController();
    TJvHidDeviceController(const TJvHidDeviceController&) = delete;
    TJvHidDeviceController& operator=(const TJvHidDeviceController&) = delete;

    // Runs a device-change pass at once, which calls it.
    void SetOnDeviceChange(TDeviceChange cb);
    // Called for a device that went away, before it is closed and removed;
    // the owner of a checked-out device releases it here (CheckIn).
    void SetOnDeviceUnplug(TDeviceUnplug cb) { onUnplug_ = std::move(cb); }

    // The first device not checked out whose class is pnpClass (then "HID",
    // then "MEDIA"), marked checked out; null when there is none.
    TJvHidDevice* CheckOutByClass(const std::string& pnpClass);
    void CheckIn(TJvHidDevice& dev) { dev.checkedOut_ = false; }

    // Lists the devices again: those gone are unplugged and removed (unless
    // still checked out), new ones added; OnDeviceChange runs when anything
    // changed and on the first pass. Runs on the system's device-change
    // message (WM_DEVICECHANGE, DBT_DEVNODES_CHANGED) at Window().
    void DeviceChange();

    size_t Count() const { return devices_.size(); }
    size_t CheckedOutCount() const;
    size_t UnpluggedCount() const { return unplugged_; }
    HWND Window() const { return window_; }

private:
    static LRESULT WindowProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void Pass();

    THidApi& api_;
    std::vector<std::unique_ptr<TJvHidDevice>> devices_;
    TDeviceChange onChange_;
    TDeviceUnplug onUnplug_;
    bool firstPass_ = true;
    size_t unplugged_ = 0;
    bool inPass_ = false;
    bool again_ = false;
    HWND window_ = nullptr;
};

}  // namespace vl::dev
