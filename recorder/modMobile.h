// Recordings from a Windows CE phone: every .wav in the phone's
// "\Storage Card" is copied into the dictation folder over the Remote API and
// then deleted on the phone. The copy is written block by block as it is
// read (never the whole file in memory); a phone file is deleted only after
// its copy is complete and holds the size the phone stated; a file of the same name in the dictation
// folder is never replaced (the copy takes the next free name); a transfer
// that breaks off leaves no partial file and keeps the phone's file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vlpc {

// What the transfer shows the user; the main window's by default.
class IMobileUi {
public:
    virtual ~IMobileUi() = default;
    virtual void Message(const std::string& text, const std::string& title, bool exclamation);
    virtual void BusyCursor(bool on);
};
// Null puts the default back.
void SetMobileUi(IMobileUi* ui);

// The library of the transfer: "rapi.dll" by default, or a full path.
void SetRapiLibraryName(const std::string& name);

inline constexpr const char* kStorageCard = "\\Storage Card";
inline constexpr DWORD kConnectTimeoutMs = 5000;
// The device's empty date (1 January 1980): a creation time with these high
// 32 bits is not shown; the last-write time stands in.
inline constexpr DWORD kEmptyDeviceDateHigh = 0x01A8E797;

bool ConnectMobileDevice(DWORD timeoutMs = kConnectTimeoutMs);
void DisconnectMobileDevice();

// One entry of the device file list.
struct MobileFile {
    std::string name;
    std::string date;  // short date and time of the system, "" when unknown
    uint64_t size = 0;
};
// The list as one text: name, NUL, date, NUL, size, "\x01" for each file.
std::string ListMobileFiles(const std::string& folder, const std::string& extension, std::string& filter);
std::vector<MobileFile> ParseMobileFileList(const std::string& list);
// The date text of an entry (creation time, or last write on the empty date).
std::string MobileFileDate(const FILETIME& creation, const FILETIME& lastWrite);

// The local file name a device file takes in the folder: its name in lower
// case, or with "_1", "_2", ... before the extension while a file of that
// name exists.
std::string FreeLocalPath(const std::string& localFolder, const std::string& fileName);

// Copies one device file into the folder and deletes it on the device when
// the copy is complete. Returns the local path, or "" when nothing was stored.
std::string CopyMobileFile(const std::string& devicePath, const std::string& localFolder);

// The whole transfer into the dictation folder. One message at its end
// names every recording that stayed on the phone and why; a dictation
// folder that takes nothing more ends the transfer.
void FetchMobileClips();

}  // namespace vlpc
