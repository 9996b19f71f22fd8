#include "devices/DPM9400.h"

#include "devices/uVAR.h"
#include "soundkernel/libshared/uFileName.h"
#include "soundkernel/libshared/uWorkFile.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace vl::dev {

namespace {

// The waits in progress by timer, for the timer procedure.
std::map<UINT_PTR, TDPM9400*> gWaits;

void CALLBACK WaitTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = gWaits.find(id);
    if (it != gWaits.end()) it->second->timedOut = true;
}

// Sending a text lets the host's messages run, as every wait here does.
void Send(const std::string& text) {
    SendDeviceEvent(text);
    PumpMessages();
}

void ShowMessage(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), "DPM9400", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::string TwoDigits(long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld", v);
    return buf;
}

std::string Part(const std::string& s, size_t at) { return s.size() >= at + 2 ? s.substr(at, 2) : std::string("00"); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::unique_ptr<TDPM9400> gDevice;  // device code 107

}  // namespace

TDPM9400::TDPM9400() {
    OnDPMEventDeviceConnected = [this] { connected = true; };
    OnDPMEventDeviceReady = [this] { ready = true; };
}

TDPM9400::~TDPM9400() {
    if (timer_) {
        KillTimer(nullptr, timer_);
        gWaits.erase(timer_);
    }
}

bool TDPM9400::WaitForRecorder(bool openEachTurn) {
    waiting_ = true;
    timedOut = false;
    timer_ = SetTimer(nullptr, 0, kConnectWaitMs, WaitTimerProc);
    gWaits[timer_] = this;
    // Should the timer not start, the clock ends the wait all the same.
    const DWORD start = GetTickCount();
    if (!openEachTurn) {
        try {
            Open(0);
        } catch (...) {
        }
    }
    while (!connected && !timedOut) {
        if (openEachTurn) {
            try {
                Open(0);
            } catch (...) {
            }
        }
        PumpMessages();
        if (GetTickCount() - start > kConnectWaitMs + 500) timedOut = true;
        if (!connected && !timedOut) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    KillTimer(nullptr, timer_);
    gWaits.erase(timer_);
    timer_ = 0;
    waiting_ = false;
    return connected;
}

void TDPM9400::ClearButtonQueue() {
    for (auto& q : queue_) q = TQueued{};
    busy_ = false;
}

int32_t TDPM9400::TakeOldestButton() {
    if (!queue_[0].pending) return kNoButton;
    const int32_t code = queue_[0].code;
    for (int i = 0; i + 1 < kQueueSize; ++i) queue_[i] = queue_[i + 1];
    queue_[kQueueSize - 1] = TQueued{};
    return code;
}

void TDPM9400::ButtonEvent(int32_t button) {
    if (button != kNoButton) {
        // A code that finds the queue full has no place and is dropped.
        for (auto& q : queue_)
            if (!q.pending) {
                q = {true, button};
                break;
            }
    }
    if (busy_) return;  // the code waits until the one in hand is done
    busy_ = true;
    for (int32_t code = TakeOldestButton(); code != kNoButton; code = TakeOldestButton()) {
        try {
            HandleButton(code);
        } catch (...) {
        }
    }
    busy_ = false;
}

void TDPM9400::Lamps(std::initializer_list<std::pair<int32_t, int32_t>> pairs) {
    for (const auto& p : pairs) {
        try {
            SetLamp(p.first, p.second);
        } catch (...) {
        }
    }
}

void TDPM9400::HandleButton(int32_t code) {
    std::string final;
    switch (code) {
    case 2:  // slider to play
        if (recordArmed && insertMode) {
            Send("INS/OVWR-ON 1");
            final = "INS/OVWR-OFF 1";
            Lamps({{1, 1}});
        } else if (recordArmed) {
            Send("RECORD-ON 1");
            final = "RECORD-OFF 1";
            Lamps({{0, 1}});
        } else {
            Send("LISTEN-ON 1");
            final = "LISTEN-OFF 1";
            Lamps({{0, 0}, {1, 0}});
        }
        break;
    case 3:  // slider to stop
        if (!recordArmed) {
            Send("LISTEN-ON 0");
            final = "LISTEN-OFF 0";
        } else if (insertMode) {
            Send("INS/OVWR-ON 0");
            final = "INS/OVWR-OFF 0";
            Lamps({{1, 2}});
        } else {
            Send("RECORD-ON 0");
            final = "RECORD-OFF 0";
            Lamps({{0, 2}});
        }
        break;
    case 4:  // record button
        recordArmed = !recordArmed;
        if (!recordArmed)
            Lamps({{0, 0}, {1, 0}});
        else
            Lamps({{insertMode ? 1 : 0, 2}});
        break;
    case 6:  // insert button
        insertMode = !insertMode;
        if (recordArmed) Lamps({{insertMode ? 1 : 0, 2}});
        break;
    case 8:  // end of letter
        DeviceState = 10;
        recordArmed = insertMode = false;
        Send("EOL-ON");
        final = "EOL-OFF";
        Lamps({{0, 0}, {1, 0}});
        break;
    case 10:  // rewind pressed
        Lamps({{0, 0}, {1, 0}});
        recordArmed = false;
        final = "REW-ON";
        break;
    case 11:  // rewind released
        Send("REW-OFF");
        Send("LISTEN-ON");
        final = "LISTEN-OFF";
        break;
    case 12:  // fast forward pressed
        Lamps({{0, 0}, {1, 0}});
        recordArmed = false;
        final = "FF-ON";
        break;
    case 13:  // fast forward released
        Send("FF-OFF");
        Send("LISTEN-ON");
        final = "LISTEN-OFF";
        break;
    case 22:
        DeviceState = 10;
        break;
    case 23:
        DeviceState = 20;
        break;
    default:
        break;
    }
    SendDeviceEvent(final);
    PumpMessages();
}

namespace DPM9400 {

int32_t Open(HWND host) {
    if (!host || gDevice) return 1;
    try {
        gDevice = std::make_unique<TDPM9400>();
        TDPM9400* d = gDevice.get();
        d->OnDPMEventButton = [d](int32_t b) { d->ButtonEvent(b); };
        if (!d->WaitForRecorder(true)) throw std::runtime_error("the recorder did not connect");
        d->recordArmed = d->insertMode = false;
        BeginDeviceSession(host);
        d->ClearButtonQueue();
        return 0;
    } catch (...) {
        gDevice.reset();
        return 1;
    }
}

int32_t Close() {
    // The host closing (or opening another code) in answer to a text of the
    // device: its methods are still running below on this thread.
    if (gDevice && gDevice->InUse()) return 3;
    if (gDevice) {
        try {
            gDevice->Close();
        } catch (...) {
        }
        gDevice.reset();
    }
    return 0;
}

bool IsOpen() { return gDevice != nullptr; }

std::string ListLine(const std::string& fullName, const std::string& date, const std::string& time,
                     int32_t durationMs, int32_t number) {
    const long seconds = durationMs / 1000;
    return fullName + "\t" + Part(date, 4) + "." + Part(date, 2) + "." + Part(date, 0) + " " + Part(time, 0) + ":" +
           Part(time, 2) + ":" + Part(time, 4) + "\t" + TwoDigits(seconds / 3600) + ":" +
           TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60) + "\tAuthor\t1," + std::to_string(number) +
           "\r\n";
}

int32_t List(std::string& text) {
    std::unique_ptr<TDPM9400> c;
    try {
        text = "Folder A\r\n";
        c = std::make_unique<TDPM9400>();
        if (!c->WaitForRecorder(false)) throw std::runtime_error("the recorder did not connect");
        std::string path;
        const DWORD start = GetTickCount();
        while (path.empty() && GetTickCount() - start <= TDPM9400::kConnectWaitMs) {
            try {
                path = c->DevicePath();
            } catch (...) {
            }
            PumpMessages();
        }
        if (path.empty()) throw std::runtime_error("the recorder has no drive");
        // TAB and line ends would break the lines of the list.
        for (char ch : path)
            if (static_cast<unsigned char>(ch) < 32) throw std::runtime_error("the recorder's drive has no usable path");
        if (path.back() != '\\') path += '\\';
        c->SelectPath(path);
        const int32_t count = c->FileCount();
        for (int32_t n = 1; n <= count; ++n) {
            // The download and the delete take the path from the list: a name
            // that is not one plain file name (a folder part, "..", a line
            // end or TAB) would lead them off the recorder's drive, so that
            // recording is left out.
            const std::string name = c->FileName(n);
            if (!vl::IsSafeFileNameComponent(name)) continue;
            const std::string full = path + name;
            const TDPMFileInfo info = c->FileInfo(full);
            text += ListLine(full, info.date, info.time, info.durationMs, n);
        }
        c->Close();
        c.reset();
        PumpMessages();
        return 0;
    } catch (...) {
        c.reset();
        text.clear();
        return 1;
    }
}

std::string PathOfListedFile(const std::string& list, int32_t folder, int32_t file) {
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The numbers end the line: a comma in the path must not count, nor
        // may a file number of three digits pass for one of two.
        const size_t comma = line.find_last_of(',');
        if (comma == std::string::npos || comma == 0) continue;
        const std::string number = line.substr(comma + 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        if (line[comma - 1] - '0' == folder && std::atoi(number.c_str()) == file) return line.substr(0, line.find('\t'));
    }
    return {};
}

namespace {

// The recording of (folder, file) on the recorder's drive; run(path) gives
// the result. 1 when the list failed, 2 when no line names it.
template <class F>
int32_t WithListedFile(int32_t folder, int32_t file, F run) {
    std::string list;
    if (List(list) != 0) return 1;
    try {
        const std::string path = PathOfListedFile(list, folder, file);
        if (path.empty()) return -2;
        return run(path);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        return 2;
    }
}

}  // namespace

int32_t Download(const std::string& target, int32_t folder, int32_t file) {
    const int32_t r = WithListedFile(folder, file, [&](const std::string& path) { return DecodeFileToWav(path, target); });
    return r == -2 ? 2 : r;
}

int32_t Delete(int32_t folder, int32_t file) {
    const int32_t r = WithListedFile(folder, file, [](const std::string& path) {
        if (!DeleteFileA(path.c_str())) throw std::runtime_error("Die Datei " + path + " kann nicht gelöscht werden");
        return 0;
    });
    return r == -2 ? 0 : r;
}

int32_t DecodeFileToWav(const std::string& source, const std::string& target) {
    if (target.empty() || Exists(target)) {
        // An existing file is never replaced.
        SendProgress(source, "-1");
        return static_cast<int32_t>(0x80040A06);  // dpmCtrlFileExists
    }
    std::unique_ptr<TDPM9400> c;
    vl::TWorkFile work;
    try {
        c = std::make_unique<TDPM9400>();
        c->OnDPMEventProgress = [&](int32_t percent) { SendProgress(target, std::to_string(percent)); };
        c->OnDPMEventError = [](uint32_t code) {
            ShowMessage(std::string("Fehler bei DPM9400\r\nFehler: ") + DpmErrorName(code));
        };
        // The control writes a name of its own beside the target.
        if (!work.CreateBeside(target)) throw EDPMControl(static_cast<HRESULT>(0x80040A03));
        DeleteFileA(work.Path().c_str());
        c->Open(0);
        WAVEFORMATEX pcm{};
        pcm.wFormatTag = WAVE_FORMAT_PCM;
        pcm.nChannels = 1;
        pcm.nSamplesPerSec = 11025;
        pcm.nAvgBytesPerSec = 22050;
        pcm.nBlockAlign = 2;
        pcm.wBitsPerSample = 16;
        pcm.cbSize = 0;
        c->SetOutputFormat(pcm);
        c->ConvertFile(source, work.Path(), 0, 5);
        c->Close();
        if (!Exists(work.Path())) throw EDPMControl(E_FAIL);
        if (!work.MoveToNew(target)) throw EDPMControl(static_cast<HRESULT>(0x80040A06));
        SendProgress(source, "-1");
        c.reset();
        return 0;
    } catch (const std::exception& e) {
        const std::string message = e.what();
        std::string tail = message.size() >= 8 ? message.substr(message.size() - 8) : message;
        for (char& ch : tail) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        char* end = nullptr;
        const unsigned long value = std::strtoul(tail.c_str(), &end, 16);
        const int32_t result = tail.size() == 8 && end && *end == '\0' ? static_cast<int32_t>(value) : -1;
        ShowMessage(message);
        if (c) {
            try {
                c->Close();
            } catch (...) {
            }
        }
        work.Discard();
        SendProgress(source, "-1");
        c.reset();
        return result;
    }
}

}  // namespace DPM9400

}  // namespace vl::dev
