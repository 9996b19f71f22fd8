// A stand-in for the hand microphone's MCI driver "DictCtrl": an installable
// MCI driver (DriverProc) that winmm loads for "open DictCtrl ...". It knows
// the commands the device library sends (open, activate, display, close),
// keeps the lamp they set, and notifies the window given at open the way the
// microphone does: message 0x700 with the key code in lParam.
//
// Tests script it through its other exports: press a key, read the log of
// the commands it received, read the lamp.
#include <windows.h>
#include <mmsystem.h>
#include <mmddk.h>

#include <cstring>
#include <string>

// The driver side of MCI, exported by winmm.
extern "C" {
BOOL WINAPI mciDriverNotify(HANDLE callback, MCIDEVICEID device, UINT status);
UINT WINAPI mciLoadCommandResource(HANDLE instance, LPCWSTR name, UINT type);
BOOL WINAPI mciFreeCommandResource(UINT table);
}

namespace {

// Our commands beyond the core set; the numbers and flags match the command
// table in FakeDictCtrl.rc.
constexpr UINT kActivate = MCI_USER_MESSAGES + 0x10;
constexpr UINT kDisplay = MCI_USER_MESSAGES + 0x11;
constexpr DWORD kState = 0x100, kStop = 0x200, kRecord = 0x400, kRecStandby = 0x800, kOverwrite = 0x1000,
                kInsert = 0x2000;
constexpr UINT kNotifyMessage = 0x700;

HINSTANCE gInstance = nullptr;
UINT gTable = MCI_NO_COMMAND_TABLE;
int gOpen = 0;                 // open instances
MCIDEVICEID gDevice = 0;       // device of the last open
HWND gNotifyWindow = nullptr;  // callback window of the last open
std::string gLog;              // one line per command received
std::string gLamp = "off";

void Log(const std::string& line) {
    gLog += line;
    gLog += '\n';
}

std::string Words(DWORD flags) {
    std::string s;
    auto add = [&](DWORD f, const char* w) {
        if (flags & f) {
            s += ' ';
            s += w;
        }
    };
    add(MCI_NOTIFY, "notify");
    add(MCI_WAIT, "wait");
    return s;
}

LRESULT Command(UINT msg, DWORD flags, DWORD_PTR params) {
    const auto* generic = reinterpret_cast<const MCI_GENERIC_PARMS*>(params);
    switch (msg) {
    case MCI_OPEN_DRIVER: {
        const auto* open = reinterpret_cast<const MCI_OPEN_PARMSW*>(params);
        std::string line = "open" + Words(flags);
        if (flags & MCI_OPEN_SHAREABLE) line += " shareable";
        Log(line);
        if (open && (flags & MCI_NOTIFY)) gNotifyWindow = reinterpret_cast<HWND>(open->dwCallback);
        if (open && (flags & MCI_NOTIFY))
            mciDriverNotify(reinterpret_cast<HANDLE>(open->dwCallback), gDevice, MCI_NOTIFY_SUCCESSFUL);
        return 0;
    }
    case MCI_CLOSE_DRIVER:
        Log("close" + Words(flags));
        gLamp = "off";
        gNotifyWindow = nullptr;
        return 0;
    case kActivate:
        Log("activate" + Words(flags));
        return 0;
    case kDisplay: {
        std::string lamp;
        if (flags & kStop) lamp = "stop";
        if (flags & kRecord) lamp = "record";
        if (flags & kRecStandby) lamp = "recstby";
        if (flags & kOverwrite) lamp += " overwrite";
        if (flags & kInsert) lamp += " insert";
        Log("display" + Words(flags) + ((flags & kState) ? " state " : " ") + lamp);
        if (!(flags & kState)) return MCIERR_MISSING_PARAMETER;
        gLamp = lamp;
        if (generic && (flags & MCI_NOTIFY))
            mciDriverNotify(reinterpret_cast<HANDLE>(generic->dwCallback), gDevice, MCI_NOTIFY_SUCCESSFUL);
        return 0;
    }
    default:
        Log("unknown " + std::to_string(msg));
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

}  // namespace

extern "C" {

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR drv, UINT msg, LPARAM p1, LPARAM p2) {
    switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    case DRV_OPEN: {
        auto* open = reinterpret_cast<MCI_OPEN_DRIVER_PARMS*>(p2);
        if (!open) return 1;  // opened as a plain driver, not through MCI
        if (gTable == MCI_NO_COMMAND_TABLE) gTable = mciLoadCommandResource(gInstance, L"DICTCTRL", 0);
        open->wCustomCommandTable = gTable;
        open->wType = MCI_DEVTYPE_OTHER;
        gDevice = open->wDeviceID;
        ++gOpen;
        return open->wDeviceID;
    }
    case DRV_CLOSE:
        if (gOpen > 0 && --gOpen == 0 && gTable != MCI_NO_COMMAND_TABLE) {
            mciFreeCommandResource(gTable);
            gTable = MCI_NO_COMMAND_TABLE;
        }
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0;
    default:
        if (msg >= DRV_MCI_FIRST && id != 0) return Command(msg, static_cast<DWORD>(p1), static_cast<DWORD_PTR>(p2));
        return DefDriverProc(id, drv, msg, p1, p2);
    }
}

// A key of the microphone: notifies the window of the open with the code.
BOOL __stdcall FakeDictCtrlPress(DWORD code) {
    if (!gNotifyWindow) return FALSE;
    return PostMessageA(gNotifyWindow, kNotifyMessage, gDevice, static_cast<LPARAM>(code));
}

// The commands received since the last call (one per line) into buf; the
// length of the whole log.
int __stdcall FakeDictCtrlTakeLog(char* buf, int size) {
    const int n = static_cast<int>(gLog.size());
    if (buf && size > 0) {
        const int k = n < size - 1 ? n : size - 1;
        std::memcpy(buf, gLog.data(), k);
        buf[k] = 0;
    }
    gLog.clear();
    return n;
}

// The lamp: "off" (closed), or the state and mode of the last display command.
int __stdcall FakeDictCtrlLamp(char* buf, int size) {
    if (buf && size > 0) lstrcpynA(buf, gLamp.c_str(), size);
    return static_cast<int>(gLamp.size());
}

// Open instances of the device.
int __stdcall FakeDictCtrlOpenCount() { return gOpen; }

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gInstance = inst;
    return TRUE;
}

}  // extern "C"
