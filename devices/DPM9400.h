// The DPM recorders through their recorder control: device code 107 (the
// recorder's buttons as a dictation control), recorder family 3 (list,
// download, delete) and the decode of a recorder file to a PCM WAV file.
#pragma once

#include "devices/TDPMControl.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

// The control with the button queue and the record and insert modes.
class TDPM9400 : public TDPMControl {
public:
    static constexpr int kQueueSize = 100;
    static constexpr int kNoButton = 255;
    static constexpr DWORD kConnectWaitMs = 2000;

    TDPM9400();
    ~TDPM9400() override;

    // Waits up to 2 s, running messages, for the recorder to connect;
    // openEachTurn calls the control's open in every turn (the device open),
    // else once before the wait (the list). True when it connected.
    bool WaitForRecorder(bool openEachTurn);

    // OnDPMEventButton: queues the code and, unless a code is being handled,
    // handles the queue in arrival order.
    void ButtonEvent(int32_t button);
    void ClearButtonQueue();
    // A method of it runs the host's messages now (a button being handled,
    // the wait for the recorder): the object must not be freed under it.
    bool InUse() const { return busy_ || waiting_; }

    bool recordArmed = false;
    bool insertMode = false;
    bool connected = false;
    bool ready = false;
    bool timedOut = false;

private:
    void HandleButton(int32_t code);
    int32_t TakeOldestButton();
    void Lamps(std::initializer_list<std::pair<int32_t, int32_t>> pairs);

    struct TQueued {
        bool pending = false;
        int32_t code = kNoButton;
    };
    TQueued queue_[kQueueSize];
    bool busy_ = false;
    bool waiting_ = false;
    UINT_PTR timer_ = 0;
};

namespace DPM9400 {

// Device code 107: 0 connected; 1 host window 0, already open, not connected
// within 2 s, or a failure.
int32_t Open(HWND host);
// 0; 3 when called from inside the device's own texts or its wait for the
// recorder (the host answering a text of it): the device stays open then.
int32_t Close();
bool IsOpen();

// Family 3. List: 0 with the text, 1 on failure.
int32_t List(std::string& text);
// Download: the decode's result; 1 when the list failed; 2 when no line of
// the list names (folder, file) or on failure.
int32_t Download(const std::string& target, int32_t folder, int32_t file);
// Delete: 0 deleted or no such line; 1 when the list failed; 2 on failure.
int32_t Delete(int32_t folder, int32_t file);

// 0 success; otherwise the result of the failed control call (the last
// eight hexadecimal digits of its message), -1 when it has none.
int32_t DecodeFileToWav(const std::string& source, const std::string& target);

// The path of the list line that names (folder, file): the text before the
// line's first TAB; empty when no line does.
std::string PathOfListedFile(const std::string& list, int32_t folder, int32_t file);
// One list line from the control's file information.
std::string ListLine(const std::string& fullName, const std::string& date, const std::string& time,
                     int32_t durationMs, int32_t number);

}  // namespace DPM9400

}  // namespace vl::dev
