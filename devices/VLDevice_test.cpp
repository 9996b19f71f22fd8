// VLDevice.dll as a loading program sees it: the twelve exports by name and
// ordinal, and what GetStatusEx answers after each export call.
#include "devices/SpeechMike6174.h"
#include "devices/testing/FakeDevices.h"
#include "devices/testing/DeviceExports.h"
#include "devices/testing/TestHost.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using vl::dev::testing::THostWindow;
using vl::dev::testing::TFakeDictCtrl;
using vl::dev::testing::PumpUntilHandled;

using namespace vl::dev::testing;  // the exports' types

// VLDevice.dll loaded by name, as the host program loads it, with the
// exports a device host calls.
struct Library : vl::test::TLibrary {
    Library() : TLibrary("VLDevice.dll") {}
    OpenFn open = Get<OpenFn>("OpenComPortEx");
    NoArgFn close = Get<NoArgFn>("CloseComPortEx");
    NoArgFn status = Get<NoArgFn>("GetStatusEx");
    SkipFn skip = Get<SkipFn>("SkipListen");
    LampFn lamp = Get<LampFn>("SetSMLamp");
};

TEST(VLDevice, ExportsByNameAndOrdinal) {
    Library lib;
    ASSERT_NE(lib.Handle(), nullptr);
    const char* names[] = {"SetMessageWindowHWND", "DecodeDPM9400FileToWav", "DecodeDS330FileToWav",
                           "GetWAVFileFromDVREx", "DeleteFileFromDVREx", "GetFolderAndFileListDVREx",
                           "SetSMLamp", "SkipListen", "SetG536MicState", "GetStatusEx", "CloseComPortEx",
                           "OpenComPortEx"};
    for (int ordinal = 1; ordinal <= 12; ++ordinal) {
        FARPROC byName = GetProcAddress(lib.Handle(), names[ordinal - 1]);
        ASSERT_NE(byName, nullptr) << names[ordinal - 1];
        EXPECT_EQ(GetProcAddress(lib.Handle(), MAKEINTRESOURCEA(ordinal)), byName) << names[ordinal - 1];
    }
}

// One row per export call: what it answers and what GetStatusEx answers after.
TEST(VLDevice, ExportCallsAgainstStatus) {
    THostWindow host;
    Library lib;
    ASSERT_NE(lib.Handle(), nullptr);
    auto open = lib.open;
    auto close = lib.close;
    auto status = lib.status;
    auto skip = lib.skip;
    const HWND w = host.Handle();
    const char* absent = "COM199";  // no such port in the prefix

    struct Row {
        const char* call;
        std::function<int32_t()> run;
        int32_t result;
        int32_t statusAfter;
    } rows[] = {
        {"status at load", [&] { return status(); }, -1, -1},
        {"close with nothing selected", [&] { return close(); }, -1, -1},
        {"open unknown code 5", [&] { return open(absent, w, 5, nullptr); }, -1, -1},
        {"close unknown code 5", [&] { return close(); }, -1, -1},
        {"open 104 (close-only code)", [&] { return open(absent, w, 104, nullptr); }, -1, 0},
        {"close 104", [&] { return close(); }, 0, 0},
        // The vendor foot-switch libraries are not on this program's search path.
        {"open 105, no vendor libraries", [&] { return open(absent, w, 105, nullptr); }, 1, 0},
        {"close 105, nothing open", [&] { return close(); }, 0, 0},
        // Windows NT 5 or later without a joystick: nothing to poll.
        {"open 200, no joystick", [&] { return open(absent, w, 200, nullptr); }, 1, 0},
        {"close 200", [&] { return close(); }, 0, 0},
        // The HID modules over the prefix's real SetupAPI/HID: no such device here.
        {"open 100, no HID foot switch", [&] { return open(absent, w, 100, nullptr); }, 2, 0},
        {"open 101, no HID foot switch", [&] { return open(absent, w, 101, nullptr); }, 2, 0},
        {"open 102, no HID microphone", [&] { return open(absent, w, 102, nullptr); }, 2, 0},
        {"open 106, no HID microphone", [&] { return open(absent, w, 106, nullptr); }, 2, 0},
        {"open 106, no host window", [&] { return open(absent, nullptr, 106, nullptr); }, 1, 0},
        {"close 106, nothing open", [&] { return close(); }, 0, 0},
        {"open code 0, port absent", [&] { return open(absent, w, 0, nullptr); }, 2, 0},
        {"open code 3, no host window", [&] { return open(absent, nullptr, 3, nullptr); }, 1, 0},
        {"open code 1, port absent", [&] { return open(absent, w, 1, nullptr); }, 2, 0},
        {"open code 4, null port name", [&] { return open(nullptr, w, 4, nullptr); }, 2, 0},
        // No USB host controller in the prefix: the arrival listener cannot start.
        {"listener only (999) keeps code 4", [&] { return open(absent, w, 999, nullptr); }, 1, 0},
        {"listener only with SkipListen", [&] { skip(1); int32_t r = open(absent, w, 999, nullptr); skip(2); return r; },
         0, 0},
        {"close code 4, nothing open", [&] { return close(); }, 0, 0},
        {"close again", [&] { return close(); }, 0, 0},
        {"open 7, unknown", [&] { return open(absent, w, 7, nullptr); }, -1, -1},
        // No vendor library beside this program: the pocket recorder's keys cannot open.
        {"open 103, no DSXUSB.DLL", [&] { return open(absent, w, 103, nullptr); }, 1, 0},
        {"close 103", [&] { return close(); }, 0, 0},
        {"open 107, no host window", [&] { return open(absent, nullptr, 107, nullptr); }, 1, 0},
        {"close 107", [&] { return close(); }, 0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.run(), r.result) << r.call;
        EXPECT_EQ(status(), r.statusAfter) << r.call;
    }
}

// Without the vendor libraries beside this program (the pocket-recorder
// tests have their own folder with stand-ins) every family fails cleanly.
TEST(VLDevice, PocketRecorderExportsWithoutVendorLibraries) {
    vl::test::TMessageBoxCatcher boxes;  // the DPM decode reports its failure
    Library lib;
    ASSERT_NE(lib.Handle(), nullptr);
    // The lamp answers 0 once a lamp command went out, whatever MCI made of it.
    EXPECT_EQ(lib.Get<LampFn>("SetSMLamp")(1, 0, 2), 0);
    EXPECT_EQ(lib.Get<LampFn>("SetSMLamp")(0, 0, 0), 1);
    EXPECT_EQ(GetModuleHandleA("DSSCORE.DLL"), nullptr);
    auto list = lib.Get<ListFn>("GetFolderAndFileListDVREx");
    BSTR slot = nullptr;
    EXPECT_EQ(list(999, nullptr, &slot), 0);
    for (int family : {0, 1, 2}) EXPECT_EQ(list(family, nullptr, &slot), 3) << family;
    EXPECT_EQ(list(4, nullptr, &slot), -1);
    EXPECT_EQ(slot, nullptr);
    auto getWav = lib.Get<GetWavFn>("GetWAVFileFromDVREx");
    for (int family : {0, 1, 2}) EXPECT_EQ(getWav(family, "x.wav", 1, 1), 2) << family;
    EXPECT_EQ(getWav(7, "x.wav", 1, 1), -1);
    EXPECT_EQ(getWav(999, "x.wav", 1, 1), 0);
    auto del = lib.Get<DeleteFn>("DeleteFileFromDVREx");
    for (int family : {0, 1, 2}) EXPECT_EQ(del(family, 1, 1), 1) << family;
    EXPECT_EQ(del(5, 1, 1), -1);
    EXPECT_EQ(lib.Get<DecodeFn>("DecodeDS330FileToWav")("a.dss", "a.wav"), 1);
    EXPECT_NE(lib.Get<DecodeFn>("DecodeDPM9400FileToWav")("a.dpm", "a.wav"), 0);
    EXPECT_EQ(GetFileAttributesA("a.wav"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("x.wav"), INVALID_FILE_ATTRIBUTES);
    // Without an open microphone these change nothing and do not fail.
    lib.Get<TextFn>("SetG536MicState")("\x17");
    lib.Get<TextFn>("SetG536MicState")(nullptr);
    lib.Get<WndFn>("SetMessageWindowHWND")(nullptr);
}

// The hand microphone as a host drives it: our MCI driver notifies the host
// window, the host reads the state word, the lamp follows SetSMLamp.
TEST(VLDevice, HandMicrophoneOnMci) {
    TFakeDictCtrl driver;
    ASSERT_TRUE(driver.Installed());
    THostWindow host;
    Library lib;
    ASSERT_NE(lib.Handle(), nullptr);
    ASSERT_EQ(lib.open("COM1", host.Handle(), 2, nullptr), 0);
    EXPECT_EQ(driver.OpenCount(), 1);
    ASSERT_TRUE(driver.Press(0x10006));
    ASSERT_TRUE(PumpUntilHandled(vl::dev::DictCtrlNotifyMessage, host.Handle()));
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"RECORD-ON"});
    EXPECT_EQ(lib.status(), 30);
    EXPECT_EQ(lib.lamp(1, 1, 2), 0);
    EXPECT_EQ(driver.Lamp(), "recstby insert");
    ASSERT_TRUE(driver.Press(0x10007));
    ASSERT_TRUE(PumpUntilHandled(vl::dev::DictCtrlNotifyMessage, host.Handle()));
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"RECORD-ON", "RECORD-OFF"}));
    EXPECT_EQ(lib.status(), 40);
    EXPECT_EQ(lib.close(), 0);
    EXPECT_EQ(driver.OpenCount(), 0);
    EXPECT_EQ(driver.Lamp(), "off");
    EXPECT_EQ(lib.status(), 0);
}

// The class module and class procedure of each window created on this
// thread while a TWindowsCreated lives.
struct TCreatedWindow {
    LONG_PTR classModule;
    LONG_PTR classProc;
};
std::vector<TCreatedWindow> gCreated;

LRESULT CALLBACK RecordCreation(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        HWND w = reinterpret_cast<HWND>(wp);
        gCreated.push_back({LONG_PTR(GetClassLongPtrA(w, GCLP_HMODULE)), LONG_PTR(GetClassLongPtrA(w, GCLP_WNDPROC))});
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

struct TWindowsCreated {
    TWindowsCreated() : hook_(SetWindowsHookExA(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId())) {
        gCreated.clear();
    }
    ~TWindowsCreated() { UnhookWindowsHookEx(hook_); }
    HHOOK hook_;
};

SIZE_T ImageSize(HMODULE m) {
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(m) + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

// Opens HID code 100 (no such device here: the controller's window comes
// and goes) and checks that every window made meanwhile has a class of the
// library with its procedure inside the library.
void OpenHidCodeExpectingOwnClasses(const Library& lib, HWND host) {
    const LONG_PTR base = reinterpret_cast<LONG_PTR>(lib.Handle());
    const LONG_PTR end = base + static_cast<LONG_PTR>(ImageSize(lib.Handle()));
    {
        TWindowsCreated created;
        EXPECT_EQ(lib.open("COM1", host, 100, nullptr), 2);
    }
    ASSERT_FALSE(gCreated.empty());
    for (const auto& c : gCreated) {
        EXPECT_EQ(c.classModule, base);
        EXPECT_TRUE(c.classProc >= base && c.classProc < end) << std::hex << c.classProc;
    }
    EXPECT_EQ(lib.close(), 0);
}

// A host that opens a HID code, frees the library and loads it again at
// another address gets windows whose procedure is in the library it has:
// the window classes go with the library.
TEST(VLDevice, WindowClassesGoWithTheLibrary) {
    THostWindow host;
    HMODULE first = nullptr;
    SIZE_T imageSize = 0;
    {
        Library lib;
        ASSERT_NE(lib.Handle(), nullptr);
        first = lib.Handle();
        imageSize = ImageSize(first);
        OpenHidCodeExpectingOwnClasses(lib, host.Handle());
    }
    ASSERT_EQ(GetModuleHandleA("VLDevice.dll"), nullptr);
    // Keep the old place taken, so the library loads elsewhere.
    void* hold = VirtualAlloc(first, imageSize, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(hold, nullptr);
    {
        Library lib;
        ASSERT_NE(lib.Handle(), nullptr);
        ASSERT_NE(lib.Handle(), first);
        OpenHidCodeExpectingOwnClasses(lib, host.Handle());
    }
    VirtualFree(hold, 0, MEM_RELEASE);
}

TEST(VLDevice, ReloadingStartsFresh) {
    THostWindow host;
    {
        Library lib;
        ASSERT_NE(lib.Handle(), nullptr);
        EXPECT_EQ(lib.open("COM199", host.Handle(), 0, nullptr), 2);
        EXPECT_EQ(lib.status(), 0);
    }
    Library lib;
    ASSERT_NE(lib.Handle(), nullptr);
    EXPECT_EQ(lib.status(), -1);
}

}  // namespace
