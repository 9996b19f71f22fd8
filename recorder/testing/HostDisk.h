// Host programs from a test under Wine, and a small disk made of a tmpfs the
// test mounts (tests run as root): a folder that fills up, or that cannot be
// written once it is mounted read-only. Wine starts host programs by their
// Unix path, but its handle on one may end before the program does: each
// script writes its exit status to a file the test waits for.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vltest {

// The Unix path of a folder or file Wine shows on Z: ("" for any other).
inline std::string UnixPathOf(const std::string& winPath) {
    if (winPath.size() < 3 || (winPath[0] != 'Z' && winPath[0] != 'z') || winPath[1] != ':') return "";
    std::string p = winPath.substr(2);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

struct HostResult {
    bool ran = false;  // the script was started and its status came back
    int status = -1;
    std::string output;  // its standard output and error
};

// Runs script with /bin/sh on the host; its files lie in workFolder (a
// folder on Z:). Waits at most ms for its end.
inline HostResult RunHost(const std::string& workFolder, const std::string& script, DWORD ms = 60000) {
    static int serial = 0;
    HostResult r;
    const std::string base = workFolder + "\\host" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
    const std::string unixBase = UnixPathOf(base);
    if (unixBase.empty()) {
        r.output = "not a folder on Z: " + workFolder;
        return r;
    }
    {
        std::ofstream f(base + ".sh", std::ios::binary);
        f << "( " << script << " ) >'" << unixBase << ".out' 2>&1\n"
          << "echo $? >'" << unixBase << ".tmp'\nmv '" << unixBase << ".tmp' '" << unixBase << ".rc'\n";
    }
    std::string line = "/bin/sh \"" + unixBase + ".sh\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        r.output = "cannot start /bin/sh: error " + std::to_string(GetLastError());
        DeleteFileA((base + ".sh").c_str());
        return r;
    }
    CloseHandle(pi.hThread);
    const std::string rc = base + ".rc";
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
        if (GetFileAttributesA(rc.c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::ifstream s(rc);
            if (s >> r.status) r.ran = true;
            break;
        }
        WaitForSingleObject(pi.hProcess, 20);
    }
    CloseHandle(pi.hProcess);
    std::ifstream out(base + ".out", std::ios::binary);
    std::stringstream text;
    text << out.rdbuf();
    r.output = text.str();
    if (!r.ran) r.output += "(no end within " + std::to_string(ms) + " ms)";
    for (const char* ext : {".sh", ".out", ".rc", ".tmp"}) DeleteFileA((base + ext).c_str());
    return r;
}

// Total bytes of the volume that holds folder (0 when unknown).
inline unsigned long long VolumeBytes(const std::string& folder) {
    ULARGE_INTEGER avail{}, total{}, free{};
    if (!GetDiskFreeSpaceExA((folder + "\\").c_str(), &avail, &total, &free)) return 0;
    return total.QuadPart;
}

// A tmpfs of the given size mounted on folder (made if missing) for the
// life of the object. Error() says why when it could not be mounted.
class SmallDisk {
public:
    SmallDisk(const std::string& workFolder, const std::string& folder, unsigned kilobytes)
        : work_(workFolder), folder_(folder), unix_(UnixPathOf(folder)) {
        CreateDirectoryA(folder.c_str(), nullptr);
        if (unix_.empty()) {
            error_ = "not a folder on Z: " + folder;
            return;
        }
        HostResult r = RunHost(work_, "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k,mode=0777 vltest '" + unix_ + "'");
        if (!r.ran || r.status != 0) {
            error_ = "mount of a tmpfs on " + unix_ + " refused (status " + std::to_string(r.status) + "): " + r.output;
            return;
        }
        mounted_ = true;
        if (VolumeBytes(folder_) > kilobytes * 1024ull) error_ = "the tmpfs on " + unix_ + " is not seen under Wine";
    }
    ~SmallDisk() {
        if (!mounted_) return;
        // A program that still holds a file there lets go when it ends; the
        // lazy unmount does not wait for it.
        RunHost(work_, "umount '" + unix_ + "' || umount -l '" + unix_ + "'");
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& Error() const { return error_; }
    bool Ok() const { return mounted_ && error_.empty(); }

    // Mounts it read-only (or writable again); false with Error() set when
    // refused.
    bool SetReadOnly(bool on) {
        HostResult r = RunHost(work_, std::string("mount -o remount,") + (on ? "ro" : "rw") + " '" + unix_ + "'");
        if (r.ran && r.status == 0) return true;
        error_ = "remount of " + unix_ + " refused: " + r.output;
        return false;
    }

    // Fills the disk with the file name (beside the dictations) but for
    // about roomBytes (whole pages of the tmpfs).
    bool FillLeaving(const std::string& name, unsigned roomBytes) {
        const std::string path = folder_ + "\\" + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        static char page[4096];
        DWORD n = 0;
        unsigned long long size = 0;
        while (WriteFile(h, page, sizeof page, &n, nullptr) && n == sizeof page) size += n;
        bool ok = size >= roomBytes;
        if (ok && roomBytes > 0) {
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(size - roomBytes);
            ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        }
        CloseHandle(h);
        return ok;
    }

private:
    std::string work_, folder_, unix_, error_;
    bool mounted_ = false;
};

}  // namespace vltest
