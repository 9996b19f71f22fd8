// The keys of VLPC.exe in a full dictation folder: for folders of 5, 1,000
// and 10,000 small dictations (named as the recorder names them), the time
// the built VLPC.exe takes to start until its record key is ready, the time
// each of Next, New, the record key and Stop takes (the window's handling of
// the click, sent to it as the button's click), and the double click on the
// record number (after New) until the clip list is on screen with every
// dictation in it. Medians of 3. Prints the figures side by side with the
// ratio of the largest folder to the smallest; asserts nothing.
// Runs against the prefix-wide verolan.ini (its keys are put back afterwards).
// Usage: recorder_folder_bench [folder sizes, default 5 1000 10000]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recorder/testing/ProgramWindows.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/WavFixture.h"

namespace {

using vl::test::Now;
using vl::test::Until;

constexpr int kRounds = 3;
const char* const kSteps[] = {"start to the record key enabled", "New", "record key", "Stop", "Next",
                              "record-number double click to the clip list"};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];

void EmptyFolder(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// count dictations of a quarter second each, a minute apart, the newest a
// day ago: "B<group><counter>.wav" as abbreviations B00 to B99 number them.
void FillFolder(const std::string& dir, int count) {
    const vl::test::Bytes wave = vl::test::PcmWave(vl::test::Bytes(4000, 0), 8000);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= (24ULL * 60 + count) * 60 * 10000000;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "B%02d%03d.wav", i / 999, i % 999 + 1);
        HANDLE f = CreateFileA((dir + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(f, wave.data(), static_cast<DWORD>(wave.size()), &put, nullptr);
        t.QuadPart += 60ULL * 10000000;
        FILETIME when{t.LowPart, t.HighPart};
        SetFileTime(f, nullptr, nullptr, &when);
        CloseHandle(f);
    }
}

// The window's handling of a button's click, as the button reports it; -1
// when the button is off (a user could not press it).
double Click(HWND main, int id) {
    HWND button = GetDlgItem(main, id);
    if (!button || !IsWindowEnabled(button)) return -1;
    const double t0 = Now();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button),
                             SMTO_NORMAL, 60000, &result))
        return -1;
    return Now() - t0;
}

// Lets the recorder finish what the click left in its queue.
void Settle(HWND main) {
    DWORD_PTR result = 0;
    Sleep(300);
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
}

// The double click on the record number until the clip list shows at least
// entries lines; the list is closed again. -1 when it did not show.
double ShowClipList(const PROCESS_INFORMATION& pi, HWND main, int entries) {
    HWND label = GetDlgItem(main, vlpc::ctl::lblRecNum);
    RECT r;
    GetWindowRect(label, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(main, &p);
    const double t0 = Now();
    PostMessageA(main, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    HWND list = nullptr;
    const double shown = Until(
        t0,
        [&] {
            HWND w = vltest::WindowOfClass(pi.dwProcessId, "frmBackupFiles");
            if (!w || !IsWindowVisible(w)) return false;
            list = GetDlgItem(w, 2001);
            return SendMessageA(list, LB_GETCOUNT, 0, 0) >= entries;
        },
        30);
    HWND w = vltest::WindowOfClass(pi.dwProcessId, "frmBackupFiles");
    if (w) PostMessageA(w, WM_CLOSE, 0, 0);
    Until(Now(), [&] { return !IsWindowEnabled(main) ? false : !(w && IsWindowVisible(w)); }, 30);
    Settle(main);
    return shown;
}

// Medians in milliseconds of each step for a folder of count dictations.
std::vector<double> Measure(const std::string& folder, const std::string& dir, int count) {
    EmptyFolder(dir);
    FillFolder(dir, count);
    vltest::SettingsKeeper::Set("Counter", "0");
    std::vector<std::vector<double>> runs(kStepCount);
    PROCESS_INFORMATION pi{};
    HWND main = nullptr;
    for (int i = 0; i < kRounds; ++i) {
        const double t0 = Now();
        pi = vltest::StartProgram("", folder);
        Until(t0, [&] { return (main = vltest::MainWindowOf(pi.dwProcessId)) != nullptr; });
        runs[0].push_back(Until(t0, [&] {
            return main && IsWindowEnabled(GetDlgItem(main, vlpc::ctl::btnAud0 + 0));
        }));
        if (i + 1 < kRounds) vltest::QuitProgram(pi, folder);
    }
    // The start command has opened the newest dictation.
    Sleep(1500);
    Settle(main);
    for (int i = 0; i < kRounds; ++i) {
        runs[4].push_back(Click(main, vlpc::ctl::cmdNEXT));
        Settle(main);
        runs[1].push_back(Click(main, vlpc::ctl::cmdNEW));
        Settle(main);
        // New shows the record number of the dictation to come.
        runs[5].push_back(ShowClipList(pi, main, count));
        runs[2].push_back(Click(main, vlpc::ctl::btnAud0 + 0));
        Sleep(500);
        runs[3].push_back(Click(main, vlpc::ctl::btnAud0 + 1));
        Settle(main);
    }
    vltest::QuitProgram(pi, folder);
    std::vector<double> medians;
    for (auto& r : runs) {
        bool failed = false;
        for (double v : r) failed |= v < 0;
        medians.push_back(failed ? -1 : vl::test::Median(r) * 1000);
    }
    return medians;
}

std::string Figure(double ms) {
    if (ms < 0) return "failed";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f ms", ms);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {5, 1000, 10000};
    const std::string folder = vltest::Cwd(), dir = folder + "\\folderbench";
    CreateDirectoryA(dir.c_str(), nullptr);
    vltest::SettingsKeeper settings({"NetworkDrive", "BKZ", "Counter", "IPC", "VOS", "Trigger", "HitSequence"});
    vltest::SettingsKeeper::Set("NetworkDrive", dir.c_str());
    vltest::SettingsKeeper::Set("BKZ", "BEN");
    vltest::SettingsKeeper::Set("IPC", nullptr);
    vltest::SettingsKeeper::Set("VOS", "0");
    vltest::SettingsKeeper::Set("Trigger", nullptr);
    vltest::SettingsKeeper::Set("HitSequence", nullptr);

    // One start first, so the prefix, the libraries and the fonts are warm.
    PROCESS_INFORMATION warm = vltest::StartProgram("", folder);
    Until(Now(), [&] { return vltest::MainWindowOf(warm.dwProcessId) != nullptr; });
    Sleep(1500);
    vltest::QuitProgram(warm, folder);

    std::vector<std::vector<double>> table;
    for (int n : sizes) {
        std::fprintf(stderr, "folder of %d dictations ...\n", n);
        table.push_back(Measure(folder, dir, n));
    }
    EmptyFolder(dir);
    RemoveDirectoryA(dir.c_str());

    std::printf("VLPC.exe in a dictation folder of n dictations (medians of %d):\n\n| step |", kRounds);
    for (int n : sizes) std::printf(" %d |", n);
    std::printf(" %d / %d |\n|---|", sizes.back(), sizes.front());
    for (size_t i = 0; i <= sizes.size(); ++i) std::printf("---|");
    std::printf("\n");
    for (int s = 0; s < kStepCount; ++s) {
        std::printf("| %s |", kSteps[s]);
        for (auto& col : table) std::printf(" %s |", Figure(col[s]).c_str());
        const double a = table.front()[s], b = table.back()[s];
        if (a > 0 && b >= 0)
            std::printf(" %.2fx |\n", b / a);
        else
            std::printf(" - |\n");
    }
    return 0;
}
