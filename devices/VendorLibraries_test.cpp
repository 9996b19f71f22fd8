// The vendor libraries are bound by name when VLDevice.dll is loaded. A
// program that works in a folder holding libraries of those names (a
// download folder, a network share) must not get them loaded: only the
// program's folder and the system folders count. A control shows that the
// same names in the same current folder are found by a plain load.
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"
#include "soundkernel/libshared/uLibraryLoader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::test::ExeFolder;

// The fakes built beside the test program and the names they stand in for.
struct TPlanted {
    const char* fake;
    const char* name;
};
constexpr TPlanted kPlanted[] = {
    {"FakeDSSCORE.dll", "DSSCORE.DLL"}, {"Fakesadpcm.dll", "sadpcm.dll"},   {"FakeVVRUSB.dll", "VVRUSB.DLL"},
    {"FakeDSXUSB.dll", "DSXUSB.DLL"},   {"FakeDSSUSB1.dll", "DSSUSB1.DLL"}, {"DSSUSBF.dll", "DSSUSBF.dll"},
    {"DSSFSAPI.dll", "DSSFSAPI.dll"},
};

std::string LoadedPath(HMODULE m) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(m, path, sizeof path);
    return path;
}

// Works in a folder of its own that holds a library under every vendor name.
class PlantedLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryA(sizeof previous_, previous_);
        folder = vl::test::FreshFolder("planted");
        for (const TPlanted& p : kPlanted) {
            const std::string from = ExeFolder() + (std::string(p.fake) == p.name ? "fakevendor\\" : "") + p.fake;
            ASSERT_TRUE(CopyFileA(from.c_str(), (folder + "\\" + p.name).c_str(), FALSE)) << from;
        }
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(previous_); }

    std::string folder;

private:
    char previous_[MAX_PATH] = {};
};

TEST_F(PlantedLibraries, AreNeverLoadedButAPlainLoadWouldTakeThem) {
    HMODULE device = LoadLibraryA((ExeFolder() + "VLDevice.dll").c_str());
    ASSERT_NE(device, nullptr);
    for (const TPlanted& p : kPlanted) {
        EXPECT_EQ(GetModuleHandleA(p.name), nullptr) << p.name << " loaded by VLDevice.dll";
        EXPECT_EQ(vl::LoadLibraryByName(p.name), nullptr) << p.name;
        // The search of a system without the restricted search order.
        EXPECT_EQ(vl::LoadLibraryFromTrustedFolders(p.name), nullptr) << p.name;
    }
    // The foot-switch libraries are loaded on the first open of code 105.
    using OpenFn = int32_t(WINAPI*)(const char*, HWND, int32_t, HWND);
    using SkipFn = void(WINAPI*)(int32_t);
    reinterpret_cast<SkipFn>(GetProcAddress(device, "SkipListen"))(1);
    EXPECT_EQ(reinterpret_cast<OpenFn>(GetProcAddress(device, "OpenComPortEx"))("", nullptr, 105, nullptr), 1);
    EXPECT_EQ(GetModuleHandleA("DSSUSBF.dll"), nullptr);
    FreeLibrary(device);

    // The control: loaded by plain name, every one comes from the current folder.
    for (const TPlanted& p : kPlanted) {
        HMODULE m = LoadLibraryA(p.name);
        ASSERT_NE(m, nullptr) << p.name;
        EXPECT_EQ(lstrcmpiA(LoadedPath(m).c_str(), (folder + "\\" + p.name).c_str()), 0) << LoadedPath(m);
        FreeLibrary(m);
    }
}

// Names with a folder load that very file; names found in the program's
// folder or the system folder load from there.
TEST_F(PlantedLibraries, TrustedFoldersAndPathsStillLoad) {
    const std::string beside = ExeFolder() + "FakeDSSCORE.dll";
    struct Case {
        std::string name;
        std::string from;
    } cases[] = {
        {"FakeDSSCORE.dll", beside},
        {beside, beside},
        {folder + "\\DSSCORE.DLL", folder + "\\DSSCORE.DLL"},
    };
    for (const Case& c : cases) {
        HMODULE m = vl::LoadLibraryByName(c.name.c_str());
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(lstrcmpiA(LoadedPath(m).c_str(), c.from.c_str()), 0) << LoadedPath(m);
        FreeLibrary(m);
    }
    HMODULE m = vl::LoadLibraryFromTrustedFolders("FakeDSSCORE.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(lstrcmpiA(LoadedPath(m).c_str(), beside.c_str()), 0) << LoadedPath(m);
    FreeLibrary(m);
    // A library of the system folder.
    m = vl::LoadLibraryFromTrustedFolders("version.dll");
    EXPECT_NE(m, nullptr);
    if (m) FreeLibrary(m);
}

}  // namespace
