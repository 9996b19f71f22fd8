// Host programs started from a test under Wine, and what tests need of them:
// a small disk of their own (a tmpfs mounted on a folder of the test) and
// commands to the clocked bench's sound server (pactl).
//
// Wine starts a host program from a Unix path with CreateProcessA but tells
// nothing of its end or its exit code: a test waits for the effect the
// program has (a mount listed, a source gone), never for a time.
#pragma once

#include <windows.h>

#include <string>

#include "soundkernel/libshared/testing/TestFiles.h"

namespace vl::test {

// The host's name for a Windows path (Wine's own mapping); empty when there is none.
inline std::string UnixPathOf(const std::string& windowsPath) {
    using ToUnix = char*(__cdecl*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* unix = toUnix(wide);
    if (!unix) return {};
    std::string s = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return s;
}

// Starts a host program (line: a Unix path and its arguments) and waits for
// Wine's handle on it. False when it could not be started.
inline bool RunHost(std::string line) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}

// Runs a shell line on the host; its output (stdout and stderr) goes to
// outputPath (a Windows path) when one is given, and is complete once the
// line has written the marker file beside it.
inline bool RunHostShell(const std::string& shellLine, const std::string& outputPath = {}, DWORD limitMs = 30000) {
    std::string line = shellLine;
    std::string done;
    if (!outputPath.empty()) {
        const std::string out = UnixPathOf(outputPath);
        done = outputPath + ".done";
        DeleteFileA(outputPath.c_str());
        DeleteFileA(done.c_str());
        line = "( " + shellLine + " ) >'" + out + "' 2>&1; touch '" + out + ".done'";
    }
    std::string quoted;
    for (char c : line) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    if (!RunHost("/bin/sh -c \"" + quoted + "\"")) return false;
    if (done.empty()) return true;
    for (DWORD start = GetTickCount(); !Exists(done); Sleep(10))
        if (GetTickCount() - start > limitMs) return false;
    return true;
}

// The host's mount table line of a mount point; empty when nothing is mounted there.
inline std::string MountLine(const std::string& unixPath) {
    const std::string table = ReadText("Z:\\proc\\mounts");
    const std::string key = " " + unixPath + " ";
    for (size_t at = 0; at < table.size();) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos) end = table.size();
        const std::string l = table.substr(at, end - at);
        if (l.find(key) != std::string::npos) return l;
        at = end + 1;
    }
    return {};
}

// A disk of sizeKb kilobytes mounted on a folder of the test (made when
// missing) as long as the object lives; unmounted again in its destructor,
// also when the test failed. A mount that is refused leaves Error() saying why.
class TestDisk {
public:
    TestDisk(const std::string& folder, int sizeKb) : folder_(folder) {
        CreateDirectoryA(folder.c_str(), nullptr);
        unix_ = UnixPathOf(folder);
        if (unix_.empty()) {
            error_ = "no host path for " + folder;
            return;
        }
        Unmount();  // a disk left by a run that was cut short
        const std::string log = folder + ".mount.txt";
        RunHostShell("mount -t tmpfs -o size=" + std::to_string(sizeKb) + "k tmpfs '" + unix_ + "'", log);
        if (MountLine(unix_).find(" tmpfs ") == std::string::npos) {
            error_ = "mount of a " + std::to_string(sizeKb) + " KB tmpfs on " + unix_ + " refused: " + ReadText(log);
            return;
        }
        mounted_ = true;
    }
    ~TestDisk() { Unmount(); }
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    const std::string& Folder() const { return folder_; }

    // The disk takes no writes from now on (root ignores file permissions:
    // only a read-only disk refuses it).
    bool MakeReadOnly() {
        const std::string log = folder_ + ".remount.txt";
        RunHostShell("mount -o remount,ro '" + unix_ + "'", log);
        const std::string l = MountLine(unix_);
        if (l.find(" ro,") == std::string::npos && l.find(" ro ") == std::string::npos) {
            error_ = "remount read-only of " + unix_ + " refused: " + ReadText(log);
            return false;
        }
        return true;
    }

private:
    void Unmount() {
        if (unix_.empty() || MountLine(unix_).empty()) return;
        RunHostShell("umount '" + unix_ + "' || umount -l '" + unix_ + "'", folder_ + ".umount.txt");
        mounted_ = false;
    }

    std::string folder_, unix_, error_;
    bool mounted_ = false;
};

}  // namespace vl::test
