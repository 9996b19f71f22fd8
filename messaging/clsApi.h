// System helpers of a messaging component: the settings file, starting the
// player or recorder, and sending a text to a peer's text box.
#pragma once

#include <cstdint>
#include <string>

#include "messaging/MessagingSide.h"

namespace vlmsg {

// The edge where programs are started and the user is told of a missing one;
// tests stand a recording fake in its place.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual void ShowNotFound(void* owner, const std::string& text, const std::string& title) = 0;
    virtual void Open(void* owner, const std::string& program, const std::string& parameters) = 0;
};

// Replaces the process's starter (null puts back the shell); returns the previous one.
ProgramStarter* SetProgramStarter(ProgramStarter* starter);

class clsApi {
public:
    // How long a peer may take to answer a sent text before it counts as hung.
    static constexpr unsigned kSendTimeoutMs = 5000;

    explicit clsApi(const MessagingSide& side) : side_(side) {}

    // The key's value (up to 255 characters); `def` when empty. A non-empty
    // result is written back when `persist`, so a default becomes stored.
    std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def,
                            bool persist);
    // Writes the key into the settings file, the whole file or nothing (a
    // full or read-only disk leaves it as it was); false when it could not.
    bool WriteSetting(const std::string& section, const std::string& key, const std::string& value);

    // Opens `program` with the shell; a missing file is told in a message box.
    void StartProgram(void* window, const std::string& program, const std::string& parameters);

    // WM_SETTEXT to a peer's text box, synchronously (a peer in another
    // process that does not answer within kSendTimeoutMs counts as not
    // reached). Only a live window of
    // the peer's text-box class is sent to: a stale or foreign handle from
    // the settings file gets nothing. Returns whether it was sent.
    bool SendText(uintptr_t window, const std::string& text);

    // Player ("PlayerName", "vle.exe") or recorder ("RecorderName", "vlpc.exe")
    // as configured: folder and name, or empty when the configured name is not
    // a bare file name or the folder is not a full path.
    std::string ProgramPath(bool player);
    bool IsPlayerPresent() { return FileExists(ProgramPath(true)); }
    bool IsRecorderPresent() { return FileExists(ProgramPath(false)); }

    // Starts the player or the recorder with a file. E_INVALIDARG, with the
    // reason in `error`, when the file or GUI would change the command line's
    // tokens or the configured name is not a bare file name: nothing is
    // started then.
    long LaunchProgram(void* owner, const std::string& fileName, const std::string& gui, bool player,
                       std::string* error = nullptr);

    const MessagingSide& Side() const { return side_; }

private:
    static bool FileExists(const std::string& path);
    const MessagingSide& side_;
};

// Folder of the library file that holds this code (for the default "VLELocalPath").
std::string OwnModuleFolder();

}  // namespace vlmsg
