// The wrapper of the DPM recorder control: creates the control by its ProgID
// on the calling thread, hands its events to the callbacks below and turns
// every failed call into an EDPMControl.
#pragma once

#include "devices/DPMControlApi.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace vl::dev {

// A failed call of the control. The message ends in the eight hexadecimal
// digits of the result, which the decode answers.
class EDPMControl : public std::runtime_error {
public:
    explicit EDPMControl(HRESULT hr);
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// The name of a result of the control ("dpmCtrlFileNotFound", ...;
// "Unknown ERROR" for others).
const char* DpmErrorName(uint32_t code);

struct TDPMFileInfo {
    std::string fileName;
    std::string date;  // yymmdd
    std::string time;  // hhmmss
    int32_t durationMs = 0;
};

class TDPMControl {
public:
    // Throws EDPMControl when the control cannot be created.
    TDPMControl();
    virtual ~TDPMControl();
    TDPMControl(const TDPMControl&) = delete;
    TDPMControl& operator=(const TDPMControl&) = delete;

    std::function<void()> OnDPMEventDeviceConnected;
    std::function<void()> OnDPMEventDeviceDisconnected;
    std::function<void(int32_t)> OnDPMEventProgress;
    std::function<void(int32_t)> OnDPMEventButton;
    std::function<void(uint32_t)> OnDPMEventError;
    std::function<void()> OnDPMEventDeviceReady;

    void Open(int32_t mode);
    void Close();
    void SetOutputFormat(const WAVEFORMATEX& format);
    void ConvertFile(const std::string& source, const std::string& target, int32_t first, int32_t second);
    // The connected recorder's drive path and its lamps.
    std::string DevicePath();
    void SetLamp(int32_t first, int32_t second);
    // The folder object: select a path, count its recordings, name one (1..n).
    void SelectPath(const std::string& path);
    int32_t FileCount();
    std::string FileName(int32_t number);
    TDPMFileInfo FileInfo(const std::string& path);

private:
    class TEventSink;
    void ReleaseAll();
    IDPMControl* control_ = nullptr;
    IDPMFileList* folder_ = nullptr;
    TEventSink* sink_ = nullptr;
    bool comInitialized_ = false;
};

}  // namespace vl::dev
