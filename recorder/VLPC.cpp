// The recorder program. For now a plain hidden window that carries the
// timers and the message loop; the main window builds on the same units.
#include "recorder/ApiSupport.h"
#include "recorder/VLSrvLink.h"
#include "recorder/clsCommand.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTimers.h"
#include "recorder/vleValues.h"

#include <windows.h>
#include <objbase.h>

#include <cstdlib>

using namespace vlpc;

namespace {
LRESULT CALLBACK CoreWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (DispatchTimer(wp)) return 0;
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) vle.MainWindowActivated = true;
            break;
        case WM_CLOSE:
            CloseDictation(false);
            DestroyWindow(wnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}
}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
    CoInitialize(nullptr);
    SettingsFileName = "verolan.ini";
    DetectLanguage();
    ParseCommandLine();
    vle.IpcWindowHandle = reinterpret_cast<HWND>(
        static_cast<uintptr_t>(std::strtoul(ReadKey(ini::IPC).c_str(), nullptr, 16)));
    vle.WebcamButtonFlag = IniBoolTrueText(ReadKey(ini::WCAMV));

    WNDCLASSA wc{};
    wc.lpfnWndProc = CoreWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = kRecorderWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    HWND wnd = CreateWindowExA(0, kRecorderWindowClass, "Verolan PC Recorder", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 300, 120, nullptr, nullptr, inst, nullptr);
    if (!wnd) return 1;
    AttachTimers(wnd);
    VLSrv = CreateVLSrv();
    if (VLSrv) VLSrv->SetGUI(clsCommand::Instance().GUI());
    OneShot.Tag = "Startup";
    OneShot.SetInterval(1000);
    OneShot.SetEnabled(true);

    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    VLSrv.reset();
    UnloadSoundKernel();
    CoUninitialize();
    return 0;
}
