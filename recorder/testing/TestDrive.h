// A drive letter of the test prefix standing for a test's folder, as a USB
// stick's letter stands for the stick: a link in the prefix's "dosdevices"
// folder, made and removed again by the host's ln and rm (Wine starts host
// programs; DefineDosDevice does not reach Wine's file names).
#pragma once

#include <windows.h>

#include <string>

#include "soundkernel/libshared/testing/HostProgram.h"

namespace vltest {

class TestDrive {
public:
    // folder: a folder of the host's file system as Wine shows it (on Z:).
    explicit TestDrive(const std::string& folder) {
        char prefix[MAX_PATH] = {};
        if (folder.size() < 3 || (folder[0] != 'Z' && folder[0] != 'z') || folder[1] != ':' ||
            !GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix))
            return;
        std::string target = folder.substr(2);
        for (char& c : target)
            if (c == '\\') c = '/';
        for (char letter = 'K'; letter <= 'P'; ++letter) {
            const std::string root = std::string(1, letter) + ":\\";
            if (GetDriveTypeA(root.c_str()) != DRIVE_NO_ROOT_DIR) continue;
            link_ = std::string(prefix) + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
            // A link left by a run that was cut short names no drive: it is replaced.
            if (!Host("/bin/ln -sfn \"" + target + "\" \"" + link_ + "\"")) break;
            // Wine's handle on a host program may end before the program does:
            // the drive is waited for.
            for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
                if (GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
                    root_ = root;
                    break;
                }
            }
            break;
        }
    }
    ~TestDrive() {
        if (!link_.empty()) Host("/bin/rm -f \"" + link_ + "\"");
    }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    // "K:\" and so on; empty when no letter could be set up.
    const std::string& Root() const { return root_; }

private:
    static bool Host(const std::string& line) { return vl::test::RunHost(line); }

    std::string link_, root_;
};

}  // namespace vltest
