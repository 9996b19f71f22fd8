// What the user feels of VLPC.exe beside their work: the time from the start
// to the window on screen and to the record key being ready (a new dictation
// prepared), and the CPU time the idle recorder takes while its timers run.
// Runs against the build's VLPC.exe and the prefix-wide verolan.ini (its keys
// are put back afterwards). Prints figures; asserts nothing.
// Usage: recorder_start_bench [idle seconds, default 60] [starts, default 3]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "recorder/testing/ProgramWindows.h"
#include "soundkernel/libshared/testing/BenchClock.h"

namespace {

using vl::test::Until;

constexpr int kRecordKey = 1100;  // the keypad's record key

// The whole contents of a (small) file, "" when it cannot be read.
std::string Slurp(const std::string& path) {
    std::string s;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return s;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) s.append(buf, got);
    CloseHandle(f);
    return s;
}

std::string PrefixOf(const std::string& env) {
    size_t at = env.find(std::string("WINEPREFIX=", 11));
    return at == std::string::npos ? "" : env.substr(at, env.find('\0', at) - at);
}

// CPU seconds (user and system) of the host process that runs the recorder
// in our own prefix. Wine gives no times of another process, so they are
// read where the host system keeps them; -1 when that is not reachable.
double RecorderCpuSeconds() {
    const std::string prefix = PrefixOf(Slurp("Z:\\proc\\self\\environ"));
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("Z:\\proc\\*", &fd);
    if (h == INVALID_HANDLE_VALUE || prefix.empty()) return -1;
    double seconds = -1;
    do {
        if (fd.cFileName[0] < '1' || fd.cFileName[0] > '9') continue;
        const std::string dir = std::string("Z:\\proc\\") + fd.cFileName;
        if (Slurp(dir + "\\cmdline").find("VLPC.exe") == std::string::npos) continue;
        if (PrefixOf(Slurp(dir + "\\environ")) != prefix) continue;
        // Fields 14 and 15 of stat, after the parenthesised name.
        const std::string stat = Slurp(dir + "\\stat");
        size_t at = stat.rfind(')');
        if (at == std::string::npos) continue;
        std::vector<std::string> fields;
        for (size_t i = at + 2; i < stat.size();) {
            size_t e = stat.find(' ', i);
            if (e == std::string::npos) e = stat.size();
            fields.push_back(stat.substr(i, e - i));
            i = e + 1;
        }
        if (fields.size() > 13) seconds = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / 100.0;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int starts = argc > 2 ? std::atoi(argv[2]) : 3;
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    const std::string folder = cwd, dict = folder + "\\startbench";
    CreateDirectoryA(dict.c_str(), nullptr);
    vltest::SettingsKeeper settings({"NetworkDrive", "BKZ", "Counter", "IPC", "VOS"});
    vltest::SettingsKeeper::Set("NetworkDrive", dict.c_str());
    vltest::SettingsKeeper::Set("BKZ", "BEN");
    vltest::SettingsKeeper::Set("Counter", "0");
    vltest::SettingsKeeper::Set("IPC", nullptr);
    vltest::SettingsKeeper::Set("VOS", "0");

    // One start first, so the prefix, the libraries and the fonts are warm.
    PROCESS_INFORMATION warm = vltest::StartProgram("", folder);
    Until(vl::test::Now(), [&] { return vltest::MainWindowOf(warm.dwProcessId) != nullptr; });
    vltest::QuitProgram(warm, folder);

    double bestShown = 1e30, bestReady = 1e30;
    PROCESS_INFORMATION pi{};
    for (int i = 0; i < starts; ++i) {
        const double t0 = vl::test::Now();
        pi = vltest::StartProgram("", folder);
        HWND main = nullptr;
        const double shown = Until(t0, [&] { return (main = vltest::MainWindowOf(pi.dwProcessId)) != nullptr; });
        const double ready = Until(t0, [&] { return main && IsWindowEnabled(GetDlgItem(main, kRecordKey)); });
        std::printf("start %d: window shown after %.0f ms, record key ready after %.0f ms\n", i + 1, shown * 1000,
                    ready * 1000);
        if (shown >= 0) bestShown = std::min(bestShown, shown);
        if (ready >= 0) bestReady = std::min(bestReady, ready);
        if (i + 1 < starts) vltest::QuitProgram(pi, folder);
    }
    std::printf("VLPC.exe start (warm prefix, best of %d): window shown %.0f ms, ready for the record key %.0f ms\n",
                starts, bestShown * 1000, bestReady * 1000);

    // Idle: the last start keeps running with its timers; its CPU time over the wall time.
    Sleep(2000);
    const double c0 = RecorderCpuSeconds(), w0 = vl::test::Now();
    Sleep(DWORD(idleSeconds) * 1000);
    const double c1 = RecorderCpuSeconds(), w1 = vl::test::Now();
    if (c0 < 0 || c1 < 0)
        std::printf("VLPC.exe idle: its CPU time cannot be read here\n");
    else
        std::printf("VLPC.exe idle for %.0f s: %.2f s of CPU = %.2f %% of one core\n", w1 - w0, c1 - c0,
                    (c1 - c0) / (w1 - w0) * 100);
    vltest::QuitProgram(pi, folder);

    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dict + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do DeleteFileA((dict + "\\" + fd.cFileName).c_str());
        while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dict.c_str());
    return 0;
}
