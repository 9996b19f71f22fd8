// Host programs started from a test under Wine, and what tests need of them:
// a small disk of their own (a tmpfs mounted on a folder of the test) and
// commands to the clocked bench's sound server (pactl).
//
// Wine starts a host program from a Unix path with CreateProcessA but tells
// nothing of its end or its exit code: a test waits for the effect the
// program has (a mount listed, a source gone), never for a time.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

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

// Fills the disk of path's folder with the file path: it grows until no byte
// more fits, then gives back whole pages of at least leave bytes. False when
// the file could not be made.
inline bool FillDisk(const std::string& path, unsigned long long leave = 0) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    static const std::vector<char> chunk(4096, 0x5A);
    for (size_t n = chunk.size(); n > 0;) {
        DWORD put = 0;
        if (!WriteFile(h, chunk.data(), static_cast<DWORD>(n), &put, nullptr) || put < n) n /= 2;
    }
    bool ok = true;
    if (leave > 0) {
        LARGE_INTEGER size{}, cut{};
        ok = GetFileSizeEx(h, &size) != FALSE;
        cut.QuadPart = size.QuadPart > static_cast<LONGLONG>(leave) ? (size.QuadPart - static_cast<LONGLONG>(leave)) / 4096 * 4096 : 0;
        ok = ok && SetFilePointerEx(h, cut, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    }
    CloseHandle(h);
    return ok;
}

// A disk of sizeKb kilobytes mounted on a folder of the test (made when
// missing) as long as the object lives; unmounted again in its destructor,
// also when the test failed. A mount that is refused leaves Error() saying why.
class TestDisk {
public:
    enum TAccess { kWritable, kReadOnly };
    TestDisk(const std::string& folder, int sizeKb, TAccess access = kWritable) : folder_(folder) {
        CreateDirectoryA(folder.c_str(), nullptr);
        unix_ = UnixPathOf(folder);
        if (unix_.empty()) {
            error_ = "no host path for " + folder;
            return;
        }
        Unmount();  // a disk left by a run that was cut short
        const std::string log = folder + ".mount.txt";
        // Read-only from the start (root ignores file permissions: only a
        // read-only disk refuses it).
        const std::string ro = access == kReadOnly ? "ro," : "";
        RunHostShell("mount -t tmpfs -o " + ro + "size=" + std::to_string(sizeKb) + "k tmpfs '" + unix_ + "'", log);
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

    // Fills the rest of the disk with a file of its own (FillerPath): it grows
    // until no byte more fits. False when it could not be made.
    bool Fill() { return FillDisk(FillerPath()); }
    // Room again: the filler is removed.
    bool Free() { return DeleteFileA(FillerPath().c_str()) != FALSE; }
    std::string FillerPath() const { return folder_ + "\\filler.bin"; }
    // The disk takes no more writes from now on (its files stay readable).
    bool MakeReadOnly() {
        RunHostShell("mount -o remount,ro '" + unix_ + "'", folder_ + ".remount.txt");
        return MountLine(unix_).find(" ro,") != std::string::npos || MountLine(unix_).find(" ro ") != std::string::npos;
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

// The clocked bench's sound server (tools/env.sh, vl_start_pulse), driven
// with pactl: what a test changes there it puts back before it ends.
class SoundServer {
public:
    // The server of the bench the test runs on; empty outside the clocked bench.
    static std::string Address() {
        char v[512] = {};
        if (!GetEnvironmentVariableA("PULSE_SERVER", v, sizeof v)) GetEnvironmentVariableA("VL_PULSE_SERVER", v, sizeof v);
        return v;
    }
    // Runs pactl with args (a shell fragment) and gives its output; outputPath
    // is a file of the test for it.
    static std::string Pactl(const std::string& args, const std::string& outputPath) {
        if (!RunHostShell("PULSE_SERVER='" + Address() + "' pactl " + args, outputPath)) return {};
        return ReadText(outputPath);
    }

    // Field column (0-based, tab-separated) of the line of a short list whose
    // field key column is key; empty when there is none.
    static std::string ShortField(const std::string& list, size_t keyColumn, const std::string& key, size_t column) {
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find('\n', at);
            if (end == std::string::npos) end = list.size();
            std::vector<std::string> f;
            for (size_t b = at; b <= end;) {
                size_t t = list.find('\t', b);
                if (t == std::string::npos || t > end) t = end;
                f.push_back(list.substr(b, t - b));
                b = t + 1;
            }
            if (f.size() > std::max(keyColumn, column) && f[keyColumn] == key) return f[column];
            at = end + 1;
        }
        return {};
    }
};

// A source of its own on the bench for the recording stream of the test's
// program: a copy of the bench's microphone (desk.monitor) that the test can
// take away without touching the bench. The server would move a stream of a
// source that is removed to the next one; a suspended source delivers nothing,
// as a microphone that is gone. The bench's default source and its keeper
// stream stay where they are; the destructor removes the source again.
class SideSource {
public:
    static constexpr const char* kName = "vlsidemic";

    explicit SideSource(const std::string& workFile) : out_(workFile) {
        module_ = Trimmed(SoundServer::Pactl(
            std::string("load-module module-remap-source master=desk.monitor source_name=") + kName, out_));
        index_ = SoundServer::ShortField(SoundServer::Pactl("list short sources", out_), 1, kName, 0);
        if (module_.empty() || module_.find_first_not_of("0123456789") != std::string::npos || index_.empty())
            error_ = "the side source could not be made: " + module_ + " " + ReadText(out_);
    }
    ~SideSource() {
        if (!module_.empty()) SoundServer::Pactl("unload-module " + module_, out_);
    }
    SideSource(const SideSource&) = delete;
    SideSource& operator=(const SideSource&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // Moves the recording stream of this program onto the side source.
    bool TakeStreamOfThisProgram() {
        char exe[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string name = exe;
        return TakeStreamOf(name.substr(name.find_last_of('\\') + 1));
    }
    // Moves the recording stream of the program of that file name ("VLPC.exe")
    // onto the side source.
    bool TakeStreamOf(const std::string& name) {
        const std::string list = SoundServer::Pactl("list source-outputs", out_);
        const size_t at = list.find("application.name = \"" + name + "\"");
        const size_t head = at == std::string::npos ? at : list.rfind("Source Output #", at);
        if (head == std::string::npos) return Fail("no recording stream of " + name + ": " + list);
        const size_t from = head + 15;
        stream_ = list.substr(from, list.find('\n', from) - from);
        SoundServer::Pactl("move-source-output " + stream_ + " " + kName, out_);
        const std::string on = SoundServer::ShortField(SoundServer::Pactl("list short source-outputs", out_), 0, stream_, 1);
        return on == index_ || Fail("the stream " + stream_ + " stayed on source " + on);
    }
    // The source delivers nothing from now on.
    bool TakeAway() {
        const std::string state =
            SoundServer::ShortField(SoundServer::Pactl(std::string("suspend-source ") + kName + " 1 && pactl list short sources", out_), 1, kName, 4);
        return state == "SUSPENDED" || Fail("the side source is " + state);
    }

    // The bench as tools/env.sh made it: the default source is desk.monitor,
    // every stream but this program's records from it, no side source is left.
    static bool BenchAsItWas(const std::string& workFile, std::string& why) {
        const std::string def = SoundServer::Pactl("get-default-source", workFile);
        if (def.rfind("desk.monitor", 0) != 0) return Why(why, "default source: " + def);
        const std::string sources = SoundServer::Pactl("list short sources", workFile);
        if (sources.find(kName) != std::string::npos) return Why(why, "side source left: " + sources);
        const std::string desk = SoundServer::ShortField(sources, 1, "desk.monitor", 0);
        // The keeper is the bench's parec stream.
        const std::string outputs = SoundServer::Pactl("list source-outputs", workFile);
        const size_t keeper = outputs.find("application.name = \"parec\"");
        const size_t head = keeper == std::string::npos ? keeper : outputs.rfind("Source Output #", keeper);
        const size_t source = head == std::string::npos ? head : outputs.find("Source: ", head);
        if (source == std::string::npos || source > keeper) return Why(why, "no keeper: " + outputs);
        const std::string on = outputs.substr(source + 8, outputs.find('\n', source) - source - 8);
        if (desk.empty() || on != desk) return Why(why, "keeper on source " + on + ", desk.monitor is " + desk);
        return true;
    }

private:
    static std::string Trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        return s;
    }
    static bool Why(std::string& why, const std::string& text) {
        why = text;
        return false;
    }
    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }

    std::string out_, module_, index_, stream_, error_;
};

}  // namespace vl::test
