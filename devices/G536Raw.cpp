/*
 * Drives the Grundig 536 microphone over a raw serial handle as device code 1. Open builds one
 * global object, sets up the port and starts a read thread whose reads go to ProcessByte.
 * ProcessByte compares each status byte with the previous one and sends event texts to the host;
 * through the record and insert flags it also writes the lamp bytes back. The record key starts a
 * hold timer, and its count, read at the next slide-switch change, chooses between record and
 * insert/overwrite.
 */
#include "devices/G536Raw.h"

#include "devices/DeviceEvents.h"
#include "devices/uVAR.h"

#include <stdexcept>

namespace vl::dev::G536Raw {

namespace {

TG536Object* gObject = nullptr;

// The slide switch reports stop and play with two bytes each; both bytes of a pair are treated
// alike.
bool IsStop(uint32_t b) { return b == 0x80 || b == 0x8E; }
bool IsPlay(uint32_t b) { return b == 0x83 || b == 0x8D; }

std::string Slider(TDeviceEvent e, int slider) { return EventTextWithSlider(e, slider); }

void Send(const std::string& text) {
    SendDeviceEvent(text);
    PumpMessages();
}

}  // namespace

TG536Object::TG536Object(TCommApi& api, std::unique_ptr<TRecInsTimer> holdTimer)
    : api_(api), holdTimer_(std::move(holdTimer)) {
    holdTimer_->SetEnabled(false);
    holdTimer_->holdCounter = 0;
}

TG536Object::~TG536Object() {
    if (handle_ != INVALID_HANDLE_VALUE || readThread_) Shutdown();
}

void TG536Object::OpenPort(const std::string& port) {
    handle_ = api_.Open("\\\\.\\" + port, false, true);
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("Failed to open comport");
    // Each setup failure closes the handle and marks it invalid before throwing. The destructor of
    // the object that Open then discards therefore finds nothing to shut down.
    auto fail = [this](const char* text) {
        api_.Close(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        throw std::runtime_error(text);
    };
    if (!api_.SetupComm(handle_, 256, 256)) fail("Failed to SetupComm");
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!api_.GetCommState(handle_, dcb)) fail("Failed to GetCommState");
    if (!BuildCommDCBA("baud=1200 parity=n data=8 stop=1", &dcb)) fail("Failed to BuildCommDCB");
    if (!api_.SetCommState(handle_, dcb)) fail("Failed to SetCommState");
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = 0;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 10;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = 10;
    if (!api_.SetCommTimeouts(handle_, t)) fail("Failed to SetCommTimeouts");
}

void TG536Object::Start() {
    if (readThread_ || handle_ == INVALID_HANDLE_VALUE) return;
    readThread_ = std::make_unique<TComReadThread>(api_, handle_, [this](const std::vector<uint8_t>& bytes) {
        // Every byte of a read, in order: two changes in one read are two events.
        handling_ = true;
        try {
            for (uint8_t b : bytes) ProcessByte(b);
        } catch (...) {
            handling_ = false;
            throw;
        }
        handling_ = false;
    });
}

bool TG536Object::Shutdown() {
    // Stopping the thread from inside a byte's handling would wait on that same handling, so
    // Shutdown refuses and leaves everything running.
    if (handling_) return false;
    StopHoldTimer();
    if (readThread_) {
        // When the thread will not stop, the handle stays open and the object stays intact for a
        // later try.
        if (!readThread_->Stop()) return false;
        readThread_.reset();
    }
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    Sleep(80);  // the microphone takes the lamp byte only after a pause
    WriteByte(kLampOff);
    api_.Close(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return true;
}

void TG536Object::WriteByte(uint8_t b) {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    api_.Write(handle_, &b, 1, done, false);
}

void TG536Object::SetRecordFlag(bool on) {
    // An unchanged flag writes nothing, so a lamp byte goes out only on a real change.
    if (on == record_) return;
    record_ = on;
    WriteByte(on ? kLampOn : kLampOff);
}

void TG536Object::SetInsertFlag(bool on) {
    if (on == insert_) return;
    insert_ = on;
    WriteByte(on ? kLampOn : kLampOff);
}

void TG536Object::Reset() {
    SetRecordFlag(false);
    SetInsertFlag(false);
}

void TG536Object::StopHoldTimer() {
    if (holdTimer_->Enabled()) holdTimer_->SetEnabled(false);
}

void TG536Object::SendThen(const std::string& now, std::string& final, const std::string& next) {
    Send(now);
    final = next;
}

// The slide switch reached play (slider 1) or stop (0) from the other end:
// announce what the record key selected, or plain listening.
void TG536Object::AnnounceSelection(int slider, std::string& final) {
    if (record_) {
        SendThen(Slider(TDeviceEvent::RecordOn, slider), final, Slider(TDeviceEvent::RecordOff, slider));
    } else if (insert_) {
        SendThen(Slider(TDeviceEvent::InsOvwrOn, slider), final, Slider(TDeviceEvent::InsOvwrOff, slider));
    } else {
        Reset();
        SendThen(Slider(TDeviceEvent::ListenOn, slider), final, Slider(TDeviceEvent::ListenOff, slider));
    }
}

// Held at most 1000 ms: record; longer: insert/overwrite.
void TG536Object::DecideByHoldTime() {
    // A hold of 600 ms gives record, exactly 1000 ms is still record, and 1500 ms gives
    // insert/overwrite. The flag turned on writes 0x17, and the flag turned off writes 0x18 only
    // if it was set.
    bool shortPress = holdTimer_->holdCounter <= kRecordHoldLimitMs;
    SetRecordFlag(shortPress);
    SetInsertFlag(!shortPress);
}

void TG536Object::ToPlay(uint32_t p, std::string& final) {
    if (IsStop(p)) {
        AnnounceSelection(1, final);
    } else if (p == 0x81) {
        Send(Slider(TDeviceEvent::RewOff, 1));
        SendThen(Slider(TDeviceEvent::ListenOn, 1), final, Slider(TDeviceEvent::ListenOff, 1));
    } else if (p == 0x82) {
        Send(Slider(TDeviceEvent::FfOff, 1));
        SendThen(Slider(TDeviceEvent::ListenOn, 1), final, Slider(TDeviceEvent::ListenOff, 1));
    } else if (p == 0x86) {
        if (!holdTimer_->Enabled()) return;
        DecideByHoldTime();
        if (record_)
            SendThen(Slider(TDeviceEvent::RecordOn, 1), final, Slider(TDeviceEvent::RecordOff, 1));
        else
            SendThen(Slider(TDeviceEvent::InsOvwrOn, 1), final, Slider(TDeviceEvent::InsOvwrOff, 1));
        // The timer stays enabled, so the next 0x86 takes the second-press branch and ends the
        // selection.
        holdTimer_->holdCounter = 0;
    } else if (p == 0x8C) {
        final = Slider(TDeviceEvent::EolOff, 1);
    }
}

void TG536Object::ToStop(uint32_t p, std::string& final) {
    if (p == 0x82) {
        Send(Slider(TDeviceEvent::FfOff, 0));
        SendThen(Slider(TDeviceEvent::ListenOn, 0), final, Slider(TDeviceEvent::ListenOff, 0));
    } else if (IsPlay(p)) {
        AnnounceSelection(0, final);
    } else if (p == 0x86) {
        if (!holdTimer_->Enabled()) return;
        // On a release to stop, only the choice and its lamp byte are made now; the texts follow
        // when the switch reaches play, through AnnounceSelection.
        DecideByHoldTime();
        holdTimer_->holdCounter = 0;
    } else if (p == 0x8C) {
        final = Slider(TDeviceEvent::EolOff, 0);
    }
}

void TG536Object::ProcessByte(uint8_t b) {
    // The counter goes up before the repeat check, so repeated bytes count too, and a wait for
    // BytesHandled to reach the number of bytes sent also ends for repeats.
    ++bytesHandled_;
    const uint32_t p = PreviousEvent;
    if (b == p) return;
    std::string final;
    switch (b) {
    case 0x81:
    case 0x82:
    case 0x8C:
        // Rewind, fast forward and end of letter drop any selection, which writes 0x18 for a set
        // flag, and stop the hold timer.
        Reset();
        StopHoldTimer();
        final = EventText(b == 0x81 ? TDeviceEvent::RewOn : b == 0x82 ? TDeviceEvent::FfOn : TDeviceEvent::EolOn);
        break;
    case 0x83:
    case 0x8D:
        ToPlay(p, final);
        break;
    case 0x80:
    case 0x8E:
        ToStop(p, final);
        break;
    case 0x86:
        // The record key toggles the hold timer: pressed once it starts
        // counting; pressed again it ends the selection.
        if (!holdTimer_->Enabled()) {
            holdTimer_->SetEnabled(true);
            holdTimer_->holdCounter = 0;
        } else {
            holdTimer_->SetEnabled(false);
            // Example: 0x80, 0x86, a 300 ms hold, then 0x83 sends RECORD-ON 1 and RECORD-OFF 1. A
            // second 0x86 at play repeats RECORD-ON 1, sends LISTEN-ON now with LISTEN-OFF as the
            // final text, and Reset then writes 0x18. A second press at stop only clears the
            // flags.
            if (!IsStop(p)) {
                if (record_) {
                    Send(Slider(TDeviceEvent::RecordOn, 1));
                    SendThen(EventText(TDeviceEvent::ListenOn), final, EventText(TDeviceEvent::ListenOff));
                } else if (insert_) {
                    Send(Slider(TDeviceEvent::InsOvwrOn, 1));
                    SendThen(EventText(TDeviceEvent::ListenOn), final, EventText(TDeviceEvent::ListenOff));
                }
            }
            Reset();
        }
        break;
    default:
        break;
    }
    // The lamp bytes echo back from some adapters; they are no key state.
    if (b != kLampOn && b != kLampOff) PreviousEvent = b;
    if (!final.empty()) Send(final);
}

int32_t Open(const std::string& port, HWND host, TCommApi& api, std::unique_ptr<TRecInsTimer> holdTimer) {
    // Only one microphone can be open at a time; a second open answers 1 without touching the
    // port.
    if (host == nullptr || gObject != nullptr) return 1;
    try {
        // Until release, the unique_ptr owns the object, so a throw from OpenPort or a later step
        // frees it and Open answers 2.
        auto object = std::make_unique<TG536Object>(api, holdTimer ? std::move(holdTimer) : MakeRecInsTimer());
        object->OpenPort(port);
        BeginDeviceSession(host);
        object->Start();
        gObject = object.release();
        return 0;
    } catch (...) {
        return 2;
    }
}

int32_t Close() {
    // HostWindow is cleared first, also when nothing is open and when closing fails.
    HostWindow = nullptr;
    if (gObject == nullptr) return 0;
    try {
        // Its thread still runs: the object stays for a later close.
        if (!gObject->Shutdown()) return 3;
        delete gObject;
        gObject = nullptr;
        DeviceState = 0;
        return 0;
    } catch (...) {
        return 3;
    }
}

bool IsOpen() { return gObject != nullptr; }

TG536Object* Current() { return gObject; }

void SetMicState(const char* text) {
    if (gObject == nullptr || text == nullptr) return;
    auto b = static_cast<uint8_t>(text[0]);
    // "\x17" writes 0x17, while "ON" or "\x17x" is ignored.
    if ((b == kLampOn || b == kLampOff) && text[1] == 0) gObject->WriteByte(b);
}

}  // namespace vl::dev::G536Raw
