/*
 * Identifies known pocket recorders from a USB vendor/product pair using a fixed table, and
 * decodes raw device-control answers into names, port counts and connection records. It also
 * tracks, per model, whether a recorder is connected and on which host controller. A controller's
 * bus walk calls BeginWalk, then Seen for each recorder it finds, then TakeRemoved. All presence
 * state sits behind one mutex, so walks of different controllers may run on separate threads.
 */
#include "devices/RecorderModels.h"

#include <cstring>

namespace vl::dev {

namespace {

// Each vendor has up to three product numbers, and a model's index in this table is the number the
// other functions take and return.
const TRecorderModel kModels[kRecorderModelCount] = {
    {0x07B4, {0x0201, 0, 0}, "Connected Device: Olympus DS3000", "DisConnected Device: Olympus DS3000"},
    {0x07B4, {0x0206, 0, 0}, "Connected Device: Olympus DS330", "DisConnected Device: Olympus DS330"},
    {0x07B4, {0x0209, 0, 0}, "Connected Device: Olympus DM-20", "DisConnected Device: Olympus DM20"},
    {0x0911, {9250, 9350, 9400}, "Connected Device: Philips DPM 9400/9350/9250",
     "DisConnected Device: Philips DPM 9400/9350/9250"},
    {0xEEFF, {0x0001, 0, 0}, "Connected Device: Grundig Digta", "DisConnected Device: Grundig Digta"},
};

// Reads a little-endian 16-bit word: the bytes 0x34 0x12 give 0x1234.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

const TRecorderModel& RecorderModel(int index) { return kModels[index]; }

int FindRecorderModel(uint16_t vendor, uint16_t product) {
    // Unused product slots hold 0, so product 0 would match them; it is refused before the scan.
    if (product == 0) return -1;
    for (int i = 0; i < kRecorderModelCount; ++i) {
        if (kModels[i].vendor != vendor) continue;
        // Example: vendor 0x0911 with product 9350 matches the second slot of entry 3, so the
        // function returns 3.
        for (uint16_t p : kModels[i].products)
            if (p == product) return i;
    }
    return -1;
}

bool IsDeviceChangeWake(WPARAM wp) {
    // The ranges are inclusive: 0x8006 wakes the listener, 0x8007 does not.
    return wp == 7 || (wp >= 0x17 && wp <= 0x19) || (wp >= 0x8000 && wp <= 0x8006) || wp == 0xFFFF;
}

std::string NarrowName(const uint8_t* wide, size_t bytes) {
    std::string s;
    // The test i + 1 < bytes skips an odd trailing byte, so a 5-byte buffer yields at most two
    // characters.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        if (wide[i] == 0 && wide[i + 1] == 0) break;
        s += static_cast<char>(wide[i]);
    }
    return s;
}

bool ParseConnectionInfo(const uint8_t* buf, size_t bytes, TUsbConnection& out) {
    // The minimum of 35 is offset 31 plus the four status bytes.
    if (bytes < 35) return false;
    uint32_t status;
    // memcpy reads the 32-bit status at the odd offset 31 without an unaligned access.
    std::memcpy(&status, buf + 31, 4);
    out.connected = status == 1;
    out.isHub = buf[24] != 0;
    out.vendor = Word(buf + 12);
    out.product = Word(buf + 14);
    return true;
}

bool ParsePortCount(const uint8_t* buf, size_t bytes, int& ports) {
    if (bytes < 7) return false;
    ports = buf[6];
    return true;
}

void TRecorderPresence::BeginWalk(int c) {
    std::lock_guard<std::mutex> lock(mu_);
    // Clears bit c in every model and leaves the other controllers' bits untouched.
    for (auto& s : states_) s.present &= static_cast<uint8_t>(~(1u << c));
}

bool TRecorderPresence::Seen(int m, int c) {
    std::lock_guard<std::mutex> lock(mu_);
    TState& s = states_[m];
    s.present |= static_cast<uint8_t>(1u << c);
    s.controller = c;  // where it is now, so no other controller reports it gone
    // Only the first sighting since a removal or Reset returns true, so a recorder found on every
    // walk announces its arrival once.
    if (s.connected) return false;
    s.connected = true;
    return true;
}

std::vector<int> TRecorderPresence::TakeRemoved(int c) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<int> removed;
    for (int m = 0; m < kRecorderModelCount; ++m) {
        TState& s = states_[m];
        // Example: a model last seen on controller 1 is never taken by the walk of controller 0,
        // because its controller field is 1.
        if (s.connected && s.controller == c && !(s.present & (1u << c))) {
            s.connected = false;
            removed.push_back(m);
        }
    }
    return removed;
}

bool TRecorderPresence::Connected(int m) const {
    std::lock_guard<std::mutex> lock(mu_);
    return states_[m].connected;
}

void TRecorderPresence::Reset() {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& s : states_) s = TState{};
}

}  // namespace vl::dev
