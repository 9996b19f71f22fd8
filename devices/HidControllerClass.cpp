/*
 * Keeps one device object per HID interface the API lists, and allows only one controller per
 * process, counted in gControllers. Each TJvHidDevice reads its attributes, report lengths and
 * strings once, through a short-lived handle, and opens a separate overlapped read handle on its
 * first ReadReport. The controller's hidden window receives device-change broadcasts and runs
 * DeviceChange, which repeats Pass until no change arrived during it. Pass marks devices missing
 * from the new listing as unplugged, drops those not checked out, and adds interfaces not yet
 * known. CheckOutByClass hands out each plugged device at most once until CheckIn.
 */
#include "devices/HidControllerClass.h"

#include "soundkernel/libshared/VLTimer.h"

#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace vl::dev {

namespace {

// Every failing path gives back the count the constructor took, so a constructor that throws
// leaves the count unchanged.
std::atomic<int> gControllers{0};

bool SameText(const std::string& a, const std::string& b) {
    // Compares case-insensitively in the invariant locale. Different sizes answer false without
    // calling CompareStringA.
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), int(a.size()),
                                                  b.data(), int(b.size())) == CSTR_EQUAL;
}

}  // namespace

TJvHidDevice::TJvHidDevice(THidApi& api, THidInterfaceInfo pnp) : api_(api), pnp_(std::move(pnp)) {
    HANDLE h = api_.Open(pnp_.path, GENERIC_READ | GENERIC_WRITE, false);
    if (h == INVALID_HANDLE_VALUE) {
        // Still listed, but a device we may not read (keyboards, mice, ...)
        // is read no further: no attributes, so no module takes it.
        h = api_.Open(pnp_.path, 0, false);
        // The no-access probe handle is closed at once. The device keeps hasAttributes_ false and
        // zero report lengths.
        if (h != INVALID_HANDLE_VALUE) api_.Close(h);
        return;
    }
    hasAttributes_ = api_.GetAttributes(h, vendor_, product_, version_);
    if (hasAttributes_) {
        api_.GetReportLengths(h, inputLength_, outputLength_, featureLength_);
        api_.GetString(h, THidString::Manufacturer, manufacturer_);
        api_.GetString(h, THidString::Product, productName_);
        api_.GetString(h, THidString::SerialNumber, serial_);
    }
    api_.Close(h);
}

TJvHidDevice::~TJvHidDevice() { CloseAll(); }

THidReadResult TJvHidDevice::ReadReport(uint8_t* buf, HANDLE stop) {
    // An unplugged device, or one with no input report, fails without opening anything.
    if (!plugged_ || inputLength_ == 0) return THidReadResult::Failed;
    // The overlapped, read-only handle is opened on first use and kept for later reads until
    // CloseReadHandle.
    if (readHandle_ == INVALID_HANDLE_VALUE) readHandle_ = api_.Open(pnp_.path, GENERIC_READ, true);
    if (readHandle_ == INVALID_HANDLE_VALUE) return THidReadResult::Failed;
    DWORD got = 0;
    return api_.ReadReport(readHandle_, buf, inputLength_, got, stop);
}

void TJvHidDevice::CloseReadHandle() {
    if (readHandle_ == INVALID_HANDLE_VALUE) return;
    // CancelIo ends a pending overlapped read before the handle is closed.
    api_.CancelIo(readHandle_);
    api_.Close(readHandle_);
    readHandle_ = INVALID_HANDLE_VALUE;
}

void TJvHidDevice::CloseAll() { CloseReadHandle(); }

TJvHidDeviceController::TJvHidDeviceController(THidApi& api) : api_(api) {
    // fetch_add returns the previous count, so anything but 0 means another controller exists. The
    // decrement takes back this constructor's increment before it throws.
    if (gControllers.fetch_add(1) != 0) {
        --gControllers;
        throw std::runtime_error("Only one TJvHidDeviceController allowed per program");
    }
    try {
        std::vector<THidInterfaceInfo> list;
        if (!api_.ListInterfaces(list)) throw std::runtime_error("Listing the HID devices failed");
        for (auto& info : list) devices_.push_back(std::make_unique<TJvHidDevice>(api_, std::move(info)));
    } catch (...) {
        // A failed listing, or a device constructor that throws, also gives the count back.
        --gControllers;
        throw;
    }
    // A hidden top-level window (device-change broadcasts do not reach
    // message-only windows). Its class belongs to this library and goes
    // with it: a host that frees the library and loads it again elsewhere
    // gets a class whose procedure is there.
    window_ = vl::AllocateUtilWindow(&TJvHidDeviceController::WindowProc, this);
}

TJvHidDeviceController::~TJvHidDeviceController() {
    // The window goes first, so no device-change message can start a Pass while the devices are
    // being freed.
    vl::DeallocateUtilWindow(window_);
    devices_.clear();
    --gControllers;
}

LRESULT TJvHidDeviceController::WindowProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only DBT_DEVNODES_CHANGED starts a pass. Exceptions are swallowed because they must not
    // leave the window procedure.
    if (msg == WM_DEVICECHANGE && wp == DBT_DEVNODES_CHANGED) {
        try {
            static_cast<TJvHidDeviceController*>(data)->DeviceChange();
        } catch (...) {
        }
        return TRUE;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void TJvHidDeviceController::SetOnDeviceChange(TDeviceChange cb) {
    onChange_ = std::move(cb);
    // firstPass_ is still true, so the callback runs now even when nothing changed.
    DeviceChange();
}

TJvHidDevice* TJvHidDeviceController::CheckOutByClass(const std::string& pnpClass) {
    // Classes are tried in order: the requested one, then "HID", then "MEDIA". Within a class, the
    // first match in list order wins.
    for (const char* cls : {pnpClass.c_str(), "HID", "MEDIA"}) {
        for (auto& d : devices_) {
            if (!d->checkedOut_ && d->plugged_ && SameText(d->pnp_.pnpClass, cls)) {
                d->checkedOut_ = true;
                return d.get();
            }
        }
    }
    return nullptr;
}

size_t TJvHidDeviceController::CheckedOutCount() const {
    return size_t(std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->checkedOut_; }));
}

void TJvHidDeviceController::DeviceChange() {
    // A pass may run messages (a reader joined while pumping); a change
    // reported meanwhile runs once this pass is over.
    if (inPass_) {
        // A nested call only sets again_, so the outer loop runs one more Pass.
        again_ = true;
        return;
    }
    inPass_ = true;
    try {
        do {
            again_ = false;
            Pass();
        } while (again_);
    } catch (...) {
        // inPass_ is cleared before rethrowing, so later changes are not taken for nested calls.
        inPass_ = false;
        throw;
    }
    inPass_ = false;
}

void TJvHidDeviceController::Pass() {
    std::vector<THidInterfaceInfo> now;
    bool changed = false;
    // When listing fails nothing is changed, but the first-pass callback can still run.
    if (api_.ListInterfaces(now)) {
        auto present = [&](DWORD number) {
            return std::any_of(now.begin(), now.end(), [&](const auto& i) { return i.deviceNumber == number; });
        };
        for (auto it = devices_.begin(); it != devices_.end();) {
            TJvHidDevice& d = **it;
            // Devices are matched by deviceNumber, not by path.
            if (d.plugged_ && !present(d.pnp_.deviceNumber)) {
                d.plugged_ = false;
                changed = true;
                ++unplugged_;
                // onUnplug_ runs before the handles are closed, so an owner can CheckIn. The
                // device is then erased on this same pass.
                if (onUnplug_) onUnplug_(d);
                d.CloseAll();
            }
            // An unplugged device that is still checked out stays listed until a later pass after
            // its CheckIn.
            if (!d.plugged_ && !d.checkedOut_) {
                it = devices_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& info : now) {
            const bool known = std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) {
                // Only plugged entries count as known, so a stale checked-out entry with the same
                // number does not hide the new interface.
                return d->plugged_ && d->pnp_.deviceNumber == info.deviceNumber;
            });
            if (!known) {
                devices_.push_back(std::make_unique<TJvHidDevice>(api_, info));
                changed = true;
            }
        }
    }
    if ((changed || firstPass_) && onChange_) {
        // firstPass_ is cleared only when a callback exists, so a callback set later still gets
        // its first call.
        firstPass_ = false;
        onChange_();
    }
}

}  // namespace vl::dev
