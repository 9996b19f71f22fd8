/*
 * Moves recordings from a Windows CE phone into the local dictation folder through functions of a
 * Remote API library loaded at run time. Connections are opened with ConnectMobileDevice and
 * closed with DisconnectMobileDevice in pairs. ListMobileFiles builds a packed text list that
 * ParseMobileFileList turns into entries. CopyOneMobileFile streams one phone file block by block
 * into a work file, places it under a free local name and deletes the phone's file only when the
 * sizes agree. FetchMobileClips runs this over every .wav of the storage card and collects the
 * files that stayed behind into one message through the replaceable IMobileUi in g_ui.
 */
#include "recorder/modMobile.h"

#include "recorder/ApiSupport.h"
#include "recorder/DictationName.h"
#include "recorder/NotSavedText.h"
#include "recorder/RapiApi.h"
#include "recorder/modHelper.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"

#include <memory>

namespace vlpc {

namespace {

// g_ui never holds null: SetMobileUi maps null back to g_defaultUi.
IMobileUi g_defaultUi;
IMobileUi* g_ui = &g_defaultUi;
std::string g_libraryName = "rapi.dll";
// Created on first use by Rapi and dropped by SetRapiLibraryName, so the next call loads the
// library of the new name.
std::unique_ptr<RapiLibrary> g_rapi;

// Bind runs on every call, and a library that cannot be bound gives null. Callers check for it,
// except where a successful ConnectMobileDevice has already shown it to be non-null.
RapiLibrary* Rapi() {
    if (!g_rapi) g_rapi = std::make_unique<RapiLibrary>(g_libraryName);
    return g_rapi->Bind() ? g_rapi.get() : nullptr;
}

constexpr DWORD kBlockBytes = 4096;
constexpr const char* kTitle = "Verolan Mobile";

// UINT64_MAX on failure, so a local file that cannot be examined blocks the deletion of the
// phone's file.
uint64_t FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return UINT64_MAX;
    return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// An empty folder becomes a single backslash.
std::string AddBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

}  // namespace

void IMobileUi::Message(const std::string& text, const std::string& title, bool exclamation) {
    MessageBoxA(GetActiveWindow(), text.c_str(), title.c_str(), exclamation ? MB_ICONEXCLAMATION : MB_OK);
}

void IMobileUi::BusyCursor(bool on) { SetCursor(LoadCursor(nullptr, on ? IDC_WAIT : IDC_ARROW)); }

void SetMobileUi(IMobileUi* ui) { g_ui = ui ? ui : &g_defaultUi; }

void SetRapiLibraryName(const std::string& name) {
    g_rapi.reset();
    g_libraryName = name.empty() ? "rapi.dll" : name;
}

// Every failure path calls CeRapiUninit, so a failed connect leaves no session for the caller to
// close; only a true result needs DisconnectMobileDevice.
bool ConnectMobileDevice(DWORD timeoutMs) {
    RapiLibrary* r = Rapi();
    if (!r) return false;
    RapiInit init{sizeof(RapiInit), nullptr, E_FAIL};
    HRESULT hr = r->CeRapiInitEx(&init);
    // The connection counts only when the device answered, and answered yes.
    if (SUCCEEDED(hr) && init.heRapiInit && WaitForSingleObject(init.heRapiInit, timeoutMs) == WAIT_OBJECT_0 &&
        SUCCEEDED(init.hrRapiInit))
        return true;
    r->CeRapiUninit();
    return false;
}

void DisconnectMobileDevice() {
    if (RapiLibrary* r = Rapi()) r->CeRapiUninit();
}

// A creation time whose high 32 bits equal kEmptyDeviceDateHigh is replaced by the last-write
// time. The chosen time is converted to local time and written as the user's short date, a blank
// and the time; any failing step gives "".
std::string MobileFileDate(const FILETIME& creation, const FILETIME& lastWrite) {
    const FILETIME& t = creation.dwHighDateTime == kEmptyDeviceDateHigh ? lastWrite : creation;
    FILETIME local;
    SYSTEMTIME s;
    if (!FileTimeToLocalFileTime(&t, &local) || !FileTimeToSystemTime(&local, &s)) return "";
    char d[64] = {}, h[64] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &s, nullptr, d, sizeof d) ||
        !GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &s, nullptr, h, sizeof h))
        return "";
    return std::string(d) + " " + h;
}

// Opens and closes its own connection; inside FetchMobileClips that pair nests within the outer
// one, which keeps the session for the copies. The extension is lowercased into the pattern and
// directories are skipped. A non-empty filter keeps only names containing it, and filter itself is
// not changed. No connection or an empty folder gives "".
std::string ListMobileFiles(const std::string& folder, const std::string& extension, std::string& filter) {
    std::string list;
    if (!ConnectMobileDevice()) return list;
    RapiLibrary* r = Rapi();
    if (!folder.empty()) {
        std::wstring pattern = ToDeviceText(folder + "\\*." + LowerCase(extension));
        CeFindData fd{};
        HANDLE find = r->CeFindFirstFile(pattern.c_str(), &fd);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Forces the name to end inside the buffer before it is converted.
                fd.cFileName[MAX_PATH - 1] = 0;
                std::string name = FromDeviceText(fd.cFileName);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                if (!filter.empty() && !Contains(name, filter)) continue;
                uint64_t size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
                // Entry layout: name, NUL, date, NUL, decimal size, then \x01, for example
                // "a.wav", NUL, the date text, NUL, "123", \x01.
                list += name + '\0' + MobileFileDate(fd.ftCreationTime, fd.ftLastWriteTime) + '\0' +
                        std::to_string(size) + '\x01';
            } while (r->CeFindNextFile(find, &fd));
            r->CeFindClose(find);
        }
    }
    DisconnectMobileDevice();
    return list;
}

// Each \x01 ends one entry, and text after the last one is ignored. An entry with fewer than two
// NULs keeps only its name, with date "" and size 0.
std::vector<MobileFile> ParseMobileFileList(const std::string& list) {
    std::vector<MobileFile> files;
    size_t start = 0;
    for (size_t end; (end = list.find('\x01', start)) != std::string::npos; start = end + 1) {
        std::string entry = list.substr(start, end - start);
        size_t a = entry.find('\0'), b = a == std::string::npos ? a : entry.find('\0', a + 1);
        MobileFile f;
        f.name = entry.substr(0, a);
        if (b != std::string::npos) {
            f.date = entry.substr(a + 1, b - a - 1);
            f.size = std::strtoull(entry.c_str() + b + 1, nullptr, 10);
        }
        files.push_back(f);
    }
    return files;
}

// The whole name is lowercased and the suffix goes before the last dot. With memo.wav and
// memo_1.wav present, "Memo.wav" gives memo_2.wav; "x.y.wav" gives x.y_1.wav when x.y.wav exists;
// a name without a dot gets "_1" appended at its end.
std::string FreeLocalPath(const std::string& localFolder, const std::string& fileName) {
    std::string folder = AddBackslash(localFolder);
    std::string name = LowerCase(fileName);
    size_t dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::string path = folder + name;
    for (int n = 1; FileExists(path); ++n) path = folder + stem + "_" + std::to_string(n) + ext;
    return path;
}

namespace {

// What became of one phone file: its local path, or why it stayed on the
// phone; writeFailed: the dictation folder took nothing (a full disk, a
// folder that cannot be written), so no other file will fare better.
struct MobileCopy {
    // Empty when the file stayed on the phone.
    std::string local;
    std::string reason;
    bool writeFailed = false;
};

// Places a complete work file under the next free name of the folder; a
// name taken meanwhile moves on to the next one (a file is never replaced).
std::string PlaceUnderFreeName(vl::TWholeFileWriter& work, const std::string& folder, const std::string& fileName) {
    // An incomplete work file is never moved. MoveTo with TExisting::Keep refuses to replace a
    // file; only an ERROR_FILE_EXISTS failure tries the next free name, up to 100 times, and any
    // other error gives "" at once.
    if (!work.Complete()) return "";
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = FreeLocalPath(folder, fileName);
        if (work.MoveTo(candidate, vl::TExisting::Keep)) return candidate;
        if (work.Error() != ERROR_FILE_EXISTS) break;
    }
    return "";
}

// local is set only when a copy was placed, and reason explains anything else. writeFailed marks a
// failure on the local side and not on the phone's.
MobileCopy CopyOneMobileFile(RapiLibrary* r, const std::string& devicePath, const std::string& localFolder) {
    MobileCopy result;
    const bool german = IsGerman();
    std::string folder = StripTrailingBackslash(localFolder);
    size_t slash = devicePath.find_last_of('\\');
    // The device names the file; it becomes one plain name inside the folder.
    std::string fileName =
        NameFromWindowTitle(slash == std::string::npos ? devicePath : devicePath.substr(slash + 1));
    // A name that reduces to nothing is refused before the phone is touched.
    if (fileName.empty()) {
        result.reason = german ? "ungültiger Dateiname." : "invalid file name.";
        return result;
    }
    std::wstring device = ToDeviceText(devicePath);

    // The size the device states is what the copy must hold.
    CeFindData fd{};
    // UINT64_MAX stands for no size stated by the phone; copied cannot equal it, so the phone's
    // file is then not deleted.
    uint64_t expected = UINT64_MAX;
    HANDLE find = r->CeFindFirstFile(device.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) {
        result.reason = german ? "nicht gefunden." : "not found.";
    } else {
        expected = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        r->CeFindClose(find);
    }
    HANDLE h = r->CeCreateFile(device.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    // Both INVALID_HANDLE_VALUE and null count as failure; a "not found." reason from the search
    // is kept over the open message.
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        if (result.reason.empty()) result.reason = german ? "konnte nicht geöffnet werden." : "could not be opened.";
        return result;
    }

    // Each block goes straight into the work file: a phone file may be
    // larger than the memory the recorder has.
    vl::TWholeFileWriter work(folder + "\\" + fileName);
    bool readError = false;
    char block[kBlockBytes];
    // Reading stops on a failed read, at a zero-byte read (end of file), or once the work file
    // reports an error. A 10000-byte file arrives as 4096, 4096 and 1808 bytes.
    while (work.Good()) {
        DWORD got = 0;
        if (!r->CeReadFile(h, block, kBlockBytes, &got, nullptr)) {
            result.reason = "Error !!! Reading WinCE file. " + std::to_string(r->CeGetLastError());
            readError = true;
            break;
        }
        if (got == 0) break;
        work.Write(block, got);
    }
    uint64_t copied = work.Written();
    // A size mismatch is reported only when reading and writing both went well. A read error keeps
    // its own reason, and a write error falls through to the save-failure branch, where
    // writeFailed is set.
    if (!readError && work.Good() && expected != UINT64_MAX && copied != expected) {
        result.reason = german ? "wurde nicht vollständig gelesen." : "was not read completely.";
    } else if (!readError) {
        if (work.Good()) result.local = PlaceUnderFreeName(work, folder, fileName);
        if (result.local.empty()) {
            result.writeFailed = true;
            result.reason = (german ? "konnte nicht gespeichert werden: " : "could not be saved: ") +
                            NotSavedReason({work.Error(), false}, folder, german);
        }
    }
    // Closed on every path after a successful open, before the deletion below.
    r->CeCloseHandle(h);
    // The phone's file goes only when its copy holds the size the phone stated.
    if (!result.local.empty() && copied == expected && FileSizeOf(result.local) == copied)
        r->CeDeleteFile(device.c_str());
    return result;
}

}  // namespace

// Uses whatever session the caller opened; it only loads the library. On failure the user sees one
// line naming the phone path and the reason, with the exclamation icon when the local side failed.
std::string CopyMobileFile(const std::string& devicePath, const std::string& localFolder) {
    RapiLibrary* r = Rapi();
    if (!r) return "";
    MobileCopy c = CopyOneMobileFile(r, devicePath, localFolder);
    if (c.local.empty()) g_ui->Message(PhoneFileLine({devicePath, c.reason}, IsGerman()), kTitle, c.writeFailed);
    return c.local;
}

// The busy cursor is switched off before any message, and the outer connection is closed only
// after the message. Once a copy fails with writeFailed, every later file is listed with an empty
// reason and not tried. A failed connect needs no disconnect because ConnectMobileDevice has
// already closed it.
void FetchMobileClips() {
    std::string folder = DictationFolder();
    g_ui->BusyCursor(true);
    if (!ConnectMobileDevice()) {
        g_ui->Message(IsGerman() ? "<Kein Verolan-Handy gefunden>" : "<No Verolan mobile phone found>", kTitle, true);
        g_ui->BusyCursor(false);
        return;
    }
    std::string filter;
    // One message for the whole fetch: every recording that stayed on the
    // phone, and why. A folder that took nothing ends the fetch: the files
    // after it stay on the phone untried.
    std::vector<PhoneFileKept> kept;
    bool stopped = false;
    RapiLibrary* r = Rapi();
    for (const MobileFile& f : ParseMobileFileList(ListMobileFiles(kStorageCard, "wav", filter))) {
        const std::string device = std::string(kStorageCard) + "\\" + f.name;
        if (stopped) {
            kept.push_back({device, ""});
            continue;
        }
        MobileCopy c = CopyOneMobileFile(r, device, folder);
        if (!c.local.empty()) continue;
        kept.push_back({device, c.reason});
        stopped = c.writeFailed;
    }
    g_ui->BusyCursor(false);
    if (!kept.empty()) g_ui->Message(PhoneFilesKeptText(kept, stopped, IsGerman()), kTitle, true);
    DisconnectMobileDevice();
}

}  // namespace vlpc
