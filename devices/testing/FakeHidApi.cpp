/*
 * Keeps each device as an entry keyed by path, with a separate order list so listings come out in
 * plug order. Handles are increasing numbers from 0x4000, each mapped to a path and the access it
 * was opened with. Every query goes through EntryOf under mu_, so a closed handle answers like an
 * unknown one. Unplugging keeps the entry: handles still resolve, but listings skip it, Open
 * refuses it and reads fail. ReadReport polls the entry's report queue and frees the lock between
 * polls, so a test can push reports while a reader waits.
 */
#include "devices/testing/FakeHidApi.h"

#include <algorithm>
#include <cstring>

namespace vl::dev::testing {

void TFakeHidApi::Plug(const TFakeHidDevice& dev) {
    std::lock_guard<std::mutex> lock(mu_);
    // Plugging a path again replaces its entry, dropping queued reports and the read count and
    // marking it plugged; the erase then moves the path to the end of the listing order instead of
    // listing it twice.
    devices_[dev.path] = TEntry{dev};
    order_.erase(std::remove(order_.begin(), order_.end(), dev.path), order_.end());
    order_.push_back(dev.path);
}

void TFakeHidApi::Unplug(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = devices_.find(path);
    if (it != devices_.end()) it->second.plugged = false;
}

void TFakeHidApi::PushReport(const std::string& path, std::vector<uint8_t> report) {
    std::lock_guard<std::mutex> lock(mu_);
    // at throws std::out_of_range for a path never plugged; reports queued on an unplugged device
    // are kept, but no read returns them.
    devices_.at(path).reports.push_back(std::move(report));
}

void TFakeHidApi::SetListingFails(bool fails) {
    std::lock_guard<std::mutex> lock(mu_);
    listingFails_ = fails;
}

int TFakeHidApi::ReadCalls(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = devices_.find(path);
    return it == devices_.end() ? 0 : it->second.reads;
}

int TFakeHidApi::OpenHandles() const {
    std::lock_guard<std::mutex> lock(mu_);
    return int(handles_.size());
}

bool TFakeHidApi::ListInterfaces(std::vector<THidInterfaceInfo>& out) {
    std::lock_guard<std::mutex> lock(mu_);
    // out is emptied first, so a scripted listing failure leaves it empty.
    out.clear();
    if (listingFails_) return false;
    for (const auto& path : order_) {
        const TEntry& e = devices_.at(path);
        if (!e.plugged) continue;
        THidInterfaceInfo info;
        info.path = e.dev.path;
        info.deviceNumber = e.dev.deviceNumber;
        info.pnpClass = e.dev.pnpClass;
        info.description = e.dev.description;
        out.push_back(info);
    }
    return true;
}

HANDLE TFakeHidApi::Open(const std::string& path, DWORD access, bool) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = devices_.find(path);
    if (it == devices_.end() || !it->second.plugged) return INVALID_HANDLE_VALUE;
    // A refusing device still opens with access 0, as a query-only handle.
    if (it->second.dev.readWriteRefused && access != 0) return INVALID_HANDLE_VALUE;
    // Handles are never reused: the counter only grows.
    const uintptr_t h = nextHandle_++;
    handles_[h] = THandle{path, access};
    return reinterpret_cast<HANDLE>(h);
}

void TFakeHidApi::Close(HANDLE h) {
    std::lock_guard<std::mutex> lock(mu_);
    handles_.erase(reinterpret_cast<uintptr_t>(h));
}

TFakeHidApi::TEntry* TFakeHidApi::EntryOf(HANDLE h, DWORD* access) {
    auto hit = handles_.find(reinterpret_cast<uintptr_t>(h));
    if (hit == handles_.end()) return nullptr;
    auto it = devices_.find(hit->second.path);
    if (it == devices_.end()) return nullptr;
    if (access) *access = hit->second.access;
    return &it->second;
}

bool TFakeHidApi::GetAttributes(HANDLE h, uint16_t& vendor, uint16_t& product, uint16_t& version) {
    std::lock_guard<std::mutex> lock(mu_);
    DWORD access = 0;
    TEntry* e = EntryOf(h, &access);
    if (!e || access == 0) return false;  // a handle with no access reads nothing here
    vendor = e->dev.vendor;
    product = e->dev.product;
    version = 0x0100;
    return true;
}

bool TFakeHidApi::GetReportLengths(HANDLE h, uint16_t& input, uint16_t& output, uint16_t& feature) {
    std::lock_guard<std::mutex> lock(mu_);
    // Any known handle answers, even one with no access; output and feature lengths are always 0.
    TEntry* e = EntryOf(h);
    if (!e) return false;
    input = e->dev.inputLength;
    output = feature = 0;
    return true;
}

bool TFakeHidApi::GetString(HANDLE h, THidString which, std::wstring& out) {
    std::lock_guard<std::mutex> lock(mu_);
    TEntry* e = EntryOf(h);
    // Only the product string is known; every other kind fails.
    if (!e || which != THidString::Product) return false;
    out = e->dev.productName;
    return true;
}

THidReadResult TFakeHidApi::ReadReport(HANDLE h, uint8_t* buf, DWORD len, DWORD& got, HANDLE stop) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        TEntry* e = EntryOf(h);
        // Counted once per call, before any waiting, so ReadCalls also shows readers that are
        // still blocked.
        if (e) ++e->reads;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            TEntry* e = EntryOf(h);
            // Checked on every pass, so unplugging, closing the handle or readsFail ends a waiting
            // read with Failed.
            if (!e || !e->plugged || e->dev.readsFail) return THidReadResult::Failed;
            if (!e->reports.empty()) {
                std::vector<uint8_t> r = std::move(e->reports.front());
                e->reports.pop_front();
                // The report is cut to len and the rest of buf zeroed: a 3-byte report into len 2
                // gives got 2, and a 1-byte report into len 4 gives got 1 followed by three zero
                // bytes.
                got = std::min<DWORD>(len, DWORD(r.size()));
                std::memset(buf, 0, len);
                std::memcpy(buf, r.data(), got);
                return THidReadResult::Ok;
            }
        }
        // The lock is free during this 5 ms wait; a signalled stop ends the read with Stopped.
        if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0) return THidReadResult::Stopped;
    }
}

}  // namespace vl::dev::testing
