// The recorder program: loading the main window is the start-up, closing it
// is the end. A second start hands its request to the running recorder and
// ends inside the window's start-up.
#include "recorder/VLSrvLink.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/vleWindow.h"

#include <windows.h>
#include <ole2.h>

using namespace vlpc;

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
    OleInitialize(nullptr);  // drag-and-drop needs OLE, not COM alone
    SettingsFileName = "verolan.ini";
    int rc = 0;
    {
        vleWindow window;
        if (!window.Create(inst)) {
            rc = 1;
        } else if (window.Form_Load() == StartAction::Continue) {
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0) {
                if (window.PreTranslate(m)) continue;
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            rc = static_cast<int>(m.wParam);
            window.ShutdownCleanup();
        }
    }
    VLSrv.reset();
    UnloadSoundKernel();
    OleUninitialize();
    return rc;
}
