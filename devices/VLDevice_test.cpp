// VLDevice.dll as a loading program sees it: the twelve exports by name and
// ordinal, and what GetStatusEx answers after each export call.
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

using namespace vl::dev::testing;  // the exports' types

// VLDevice.dll loaded by name, as the host program loads it.
struct Library : vl::test::TLibrary {
    Library() : TLibrary("VLDevice.dll") {}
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
    auto open = lib.Get<OpenFn>("OpenComPortEx");
    auto close = lib.Get<NoArgFn>("CloseComPortEx");
    auto status = lib.Get<NoArgFn>("GetStatusEx");
    auto skip = lib.Get<SkipFn>("SkipListen");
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
        {"open 104 (close-only code)", [&] { return open(absent, w, 104, nullptr); }, -1, -1},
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
        // No vendor library beside this program: the pocket recorder's keys cannot open.
        {"open 103, no DSXUSB.DLL", [&] { return open(absent, w, 103, nullptr); }, 1, 0},
        {"close 103", [&] { return close(); }, 0, 0},
        {"open 107, no host window", [&] { return open(absent, nullptr, 107, nullptr); }, 1, 0},
        {"close 107", [&] { return close(); }, 0, 0},
        {"open 200 (module not in this library)", [&] { return open(absent, w, 200, nullptr); }, -1, -1},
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

TEST(VLDevice, ReloadingStartsFresh) {
    THostWindow host;
    {
        Library lib;
        ASSERT_NE(lib.Handle(), nullptr);
        EXPECT_EQ(lib.Get<OpenFn>("OpenComPortEx")("COM199", host.Handle(), 0, nullptr), 2);
        EXPECT_EQ(lib.Get<NoArgFn>("GetStatusEx")(), 0);
    }
    Library lib;
    ASSERT_NE(lib.Handle(), nullptr);
    EXPECT_EQ(lib.Get<NoArgFn>("GetStatusEx")(), -1);
}

}  // namespace
