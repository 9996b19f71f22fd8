/*
 * Names, creates, opens, closes and deletes the recorder's .wav dictations with their .bmp and
 * .avi side files, keeps the file controls in step, reports the current file to the server link
 * and turns free disk space into a recording limit. NewDictationPath checks the folder, takes a
 * typed or counter-made name and skips taken paths. It stores the result in the file-scope
 * `unmade` record, which stays set until NewDictationFileMade or a new OpenSoundFile call clears
 * it. While the record matches vle.CurrentSoundFile, CloseDictation deletes nothing and
 * MoveNewDictationToFreeName may move the name on. Shared state is the global vle, the Seams()
 * views and the level timer tmrPegel.
 */
#include "recorder/vleDictation.h"

#include "recorder/ApiSupport.h"
#include "recorder/ClipList.h"
#include "recorder/DictationName.h"
#include "recorder/VLSrvLink.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modSound.h"
#include "recorder/modText.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTimers.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

namespace vlpc {

namespace {

// Any path whose attributes can be read counts as taken, whether it is a file or a folder.
bool PathTaken(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "name" is the placeholder that ShowNoDictation writes into the field, so a blank field or that
// placeholder (e.g. " name ") both mean no typed name, and a numbered one is used instead.
bool NoProposal(const std::string& field) {
    std::string f = TrimBlanks(field);
    return f.empty() || f == "name";
}

// The buffers start zeroed, so a part that fails to format is empty rather than garbage.
std::string LocalDateTimeText(const SYSTEMTIME& t) {
    char d[64] = {}, h[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, d, sizeof d);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, h, sizeof h);
    return std::string(d) + " " + h;
}

// No dictation is current: the file controls show so.
void ShowNoDictation(VleSeams& s) {
    // An empty CurrentSoundFile is what the other functions test for "no dictation". OpenSoundFile
    // then sends no "close", and ReportDictation returns early.
    vle.CurrentSoundFile.clear();
    vle.PlaybackRate = 1.0;
    vle.FileHasSound = false;
    s.files->EnableButton(FileButton::EndButton, false);
    s.files->EnableButton(FileButton::Index10Button, false);
    s.files->ShowDateLabel(false);
    s.files->EnableButton(FileButton::NewDictation, false);
    s.files->ClearPicture();
    s.files->EnableNameField(false);
    // Writing the placeholder makes NoProposal true, so the next new dictation is numbered unless
    // the user types a name.
    s.files->SetNameField("name");
    s.display->UpdateButtons(1);
    tmrPegel.SetEnabled(false);
}

// Side files are optional, so a missing one is skipped rather than deleted.
void DeleteIfPresent(const std::string& path) {
    if (FileExists(path)) DeleteFileA(path.c_str());
}

// The new dictation named last, until the kernel has made its file: until
// then a file of its name is another program's, never the recorder's.
struct UnmadeDictation {
    // Empty means no new dictation is waiting for its file.
    std::string path;
    bool numbered = false;  // named by the counter, not typed
};
// There is one record, so only one new dictation can be pending. Every OpenSoundFile branch,
// ReopenSoundFile and NewDictationFileMade clear it.
UnmadeDictation unmade;

// The empty check stops an empty current path from matching a cleared record.
bool IsUnmade(const std::string& path) { return !unmade.path.empty() && path == unmade.path; }

// folder\fileName when free() accepts it, else the first of "base_2.ext",
// "base_3.ext", ... up to 1001 that it accepts; "" when none.
template <class Free>
std::string FirstFreePath(const std::string& folder, const std::string& fileName, Free free) {
    // Example: "memo.wav" taken in "D:\d" leads to "D:\d\memo_2.wav" through "D:\d\memo_1001.wav",
    // which is 1000 further candidates.
    std::string path = folder + "\\" + fileName;
    if (free(path)) return path;
    // rfind splits at the last dot, so "a.b.wav" gives base "a.b". With no dot, substr(0, npos)
    // keeps the whole name and ext stays "".
    size_t dot = fileName.rfind('.');
    std::string base = fileName.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : fileName.substr(dot);
    for (int i = 2; i <= 1001; ++i) {
        path = folder + "\\" + base + "_" + std::to_string(i) + ext;
        if (free(path)) return path;
    }
    return "";
}

std::string NoFreeNameText() {
    return IsGerman() ? "Für diesen Namen ist kein freier Dateiname mehr übrig."
                      : "No free file name is left for this name.";
}

// A name for a new dictation is free when no file has it. Tests may make
// another program's file appear right after the look.
bool FreeForNewDictation(const std::string& path) {
    // The hook runs only after the path passed, so a test can create the file in the gap before
    // the kernel is given the path.
    if (PathTaken(path)) return false;
    if (NewNameChecked) NewNameChecked(path);
    return true;
}

// The path of a new dictation named name in folder, or the next free one:
// a numbered name moves on to the next number, a typed one gets "_2", "_3",
// ...; a moved name is shown in the name field. "" with the reason when no
// name is left.
std::string FreeNewDictationPath(const std::string& folder, const std::string& name, bool numbered,
                                 std::string* reason) {
    std::string first = folder + "\\" + name + ".wav";
    if (FreeForNewDictation(first)) return first;
    std::string path;
    if (numbered) {
        // Each try advances the stored counter through NextNumberedName, so skipped numbers are
        // used up. There are at most 1000 tries, and the loop stops early if cleaning yields an
        // empty name.
        for (int i = 2; path.empty() && i <= 1001; ++i) {
            std::string next = CleanDictationName(NextNumberedName());
            if (next.empty()) break;
            if (FreeForNewDictation(folder + "\\" + next + ".wav")) path = folder + "\\" + next + ".wav";
        }
    } else {
        // A typed name keeps its text and gains "_2", "_3", and so on through FirstFreePath with
        // the same test hook.
        path = FirstFreePath(folder, name + ".wav", FreeForNewDictation);
    }
    if (!path.empty()) {
        std::string file = FileNameOf(path);
        // The name field is rewritten only when the path moved. The last four characters are the
        // ".wav" added above.
        Seams().files->SetNameField(file.substr(0, file.size() - 4));
        return path;
    }
    // reason may be null; MoveNewDictationToFreeName passes null and relies on the empty result
    // alone.
    if (reason) *reason = NoFreeNameText();
    return "";
}

}  // namespace

std::string DictationFolder() {
    // The backslash is stripped so callers can append "\\" + name without doubling it.
    std::string folder = StripTrailingBackslash(ReadKey(ini::NetworkDrive));
    return folder.empty() ? ProgramFolder() : folder;
}

std::string FolderUnreachableText(const std::string& folder, bool german) {
    return german ? "Der Ordner \"" + folder + "\" ist nicht erreichbar."
                  : "The folder \"" + folder + "\" cannot be reached.";
}

std::string DictationFolderProblem(const std::string& folder, bool german) {
    if (FolderExists(folder)) return "";
    return FolderUnreachableText(folder, german) +
           (german ? "\r\nEs wird nichts aufgenommen. Verbinden Sie den Diktatordner oder wählen Sie in den "
                     "Optionen einen anderen."
                   : "\r\nNothing is recorded. Connect the dictation folder or choose another one in the options.");
}

std::string RecordRefusedText(int32_t result, const std::string& folder, bool german) {
    const std::string quoted = "\"" + folder + "\"";
    if (result == kc::DiskFull)
        return german ? "Der Ordner " + quoted + " ist voll.\r\nEs wird nichts aufgenommen. Schaffen Sie dort Platz "
                        "oder wählen Sie in den Optionen einen anderen Diktatordner."
                      : "The folder " + quoted + " is full.\r\nNothing is recorded. Make room there or choose "
                        "another dictation folder in the options.";
    if (result == kc::WriteFailed)
        return german ? "In den Ordner " + quoted + " kann nicht geschrieben werden.\r\nEs wird nichts "
                        "aufgenommen. Wählen Sie in den Optionen einen Diktatordner, in den geschrieben werden kann."
                      : "The folder " + quoted + " cannot be written to.\r\nNothing is recorded. Choose a "
                        "dictation folder in the options that can be written to.";
    return "";
}

std::string CloseFailedText(int32_t result, const std::string& dictation, bool german) {
    std::string why;
    if (result == kc::DiskFull)
        why = german ? "Der Datenträger ist voll." : "The disk is full.";
    else if (result == kc::WriteFailed)
        why = german ? "Das Diktat kann nicht geschrieben werden." : "The dictation cannot be written.";
    else
        return "";
    return why +
           (german ? " Das Diktat konnte nicht vollständig geschlossen werden.\r\nSeine Verfügung und seine Marken "
                     "bleiben daneben erhalten und sind beim nächsten Öffnen wieder darin:\r\n"
                   : " The dictation could not be closed whole.\r\nIts instruction part and markers are kept beside "
                     "it and are back in it when it is opened again:\r\n") +
           dictation;
}

bool DictationFolderReady() {
    std::string problem = DictationFolderProblem(DictationFolder(), IsGerman());
    if (problem.empty()) return true;
    Seams().files->ShowError(problem);
    return false;
}

std::string NextNumberedName() {
    // The counter is stepped and saved before the name is built, so every call uses up a number.
    // Stored 7 gives 8, "0008", "008". Stored 999 gives 1000, "0001000", "000". Stored 1000 is out
    // of range, resets to 0 and gives "001".
    long counter = ParseLong(ReadKey(ini::Counter));
    if (counter > 999 || counter < 0) counter = 0;
    ++counter;
    WriteKey(ini::Counter, std::to_string(counter));
    std::string digits = "000" + std::to_string(counter);
    return ReadKey(ini::BKZ) + digits.substr(digits.size() - 3);
}

std::string GetNewFileName() {
    IFileView& f = *Seams().files;
    // ". . ." comes from the "loading . . ." text that ShowFileInfo shows for an empty path, and
    // it is treated like the placeholder.
    if (Contains(f.NameField(), ". . .")) f.SetNameField("name");
    if (NoProposal(f.NameField())) {
        f.SetNameField("");
        std::string name = NextNumberedName();
        f.SetNameField(name);
        return name;
    }
    // A typed name is returned uncleaned; NewDictationPath cleans it.
    return f.NameField();
}

std::function<void(const std::string&)> NewNameChecked;

std::string NewDictationPath(std::string* reason) {
    IFileView& f = *Seams().files;
    std::string folder = DictationFolder();
    // Checked before a name is taken: nothing is named or made for a
    // dictation that cannot be made.
    std::string problem = DictationFolderProblem(folder, IsGerman());
    if (!problem.empty()) {
        if (reason) *reason = problem;
        return "";
    }
    // This must be worked out before GetNewFileName, which writes the numbered name into the
    // field, after which NoProposal would be false.
    bool numbered = NoProposal(f.NameField()) || Contains(f.NameField(), ". . .");
    std::string name = CleanDictationName(GetNewFileName(), reason);
    if (name.empty()) return "";
    // Never over an existing dictation: the next free name instead.
    std::string path = FreeNewDictationPath(folder, name, numbered, reason);
    // Only a found path becomes pending; a refusal leaves the record as OpenSoundFile cleared it.
    if (!path.empty()) unmade = {path, numbered};
    return path;
}

bool MoveNewDictationToFreeName() {
    const std::string& path = vle.CurrentSoundFile;
    // The move applies only while the current dictation is the pending one and its path has become
    // occupied.
    if (!IsUnmade(path) || !PathTaken(path)) return false;
    std::string file = FileNameOf(path);
    // The current file name without ".wav" is the base. A numbered dictation steps the counter
    // again instead of gaining "_2".
    std::string next = FreeNewDictationPath(FolderOf(path), file.substr(0, file.size() - 4), unmade.numbered, nullptr);
    if (next.empty()) return false;
    vle.CurrentSoundFile = next;
    // Both are updated together so IsUnmade keeps matching the moved dictation.
    unmade.path = next;
    return true;
}

void NewDictationFileMade() { unmade.path.clear(); }

bool CurrentDictationUnmade() { return IsUnmade(vle.CurrentSoundFile); }

std::string FreeFilePath(const std::string& folder, const std::string& fileName) {
    // This is a plain existence test without the NewNameChecked hook.
    return FirstFreePath(folder, fileName, [](const std::string& path) { return !PathTaken(path); });
}

std::string SideFilePath(const std::string& dictation, const std::string& ext) {
    return ReplaceExtension(dictation, ext);
}

std::string CurrentNameInFolder(const std::string& folder) {
    const std::string& path = vle.CurrentSoundFile;
    std::string file = FileNameOf(path);
    // The name must be longer than ".wav", so a bare ".wav" yields "". The extension and folder
    // comparisons ignore case.
    if (file.size() <= 4 || !EqualsNoCase(file.substr(file.size() - 4), ".wav")) return "";
    if (folder.empty() || !SamePath(FolderOf(path), folder)) return "";
    return file.substr(0, file.size() - 4);
}

void OpenSoundFile(const std::string& argument) {
    VleSeams& s = Seams();
    // Playback is paused before the current file changes in any branch.
    SendAudioCommand("pause");
    vle.PlayAgainMark = false;
    if (EqualsNoCase(argument, "new")) {
        if (!vle.CurrentSoundFile.empty()) SendAudioCommand("close");
        // Cleared before NewDictationPath so a failed attempt leaves no stale pending path.
        unmade.path.clear();  // whatever comes now is no new dictation named before
        std::string reason;
        std::string path = NewDictationPath(&reason);
        if (path.empty()) {
            // No new file: the dictation just closed is no longer current,
            // so nothing can be recorded into it.
            s.files->ShowError(reason);
            // The dictation closed above stays closed, and the controls show that none is current.
            ShowNoDictation(s);
            return;
        }
        vle.PlaybackRate = 1.0;
        vle.CurrentSoundFile = path;
        vle.FileHasSound = false;
        // The kernel refuses a name that another program took meanwhile; the
        // dictation moves on to the next free one (the name field shows it).
        if (SendAudioCommand("new") == kc::RecordRefused && PathTaken(vle.CurrentSoundFile)) {
            s.files->ShowError(NoFreeNameText());
            ShowNoDictation(s);
            return;
        }
        ShowFileInfo(vle.CurrentSoundFile);
        SYSTEMTIME now;
        GetLocalTime(&now);
        s.files->ShowDateLabel(true);
        s.files->SetDateLabel(LocalDateTimeText(now));
        // The picture button is enabled only when WebcamButtonFlag is false.
        s.files->EnableButton(FileButton::PictureButton, !vle.WebcamButtonFlag);
        s.files->EnableButton(FileButton::NewDictation, false);
        s.files->ClearPicture();
        tmrPegel.SetEnabled(true);
    } else if (EndsWithNoCase(argument, ".wav")) {
        unmade.path.clear();
        s.files->EnableButton(FileButton::PictureButton, !vle.WebcamButtonFlag);
        s.files->EnableButton(FileButton::NewDictation, true);
        // The path is taken as given, with no existence check here.
        vle.CurrentSoundFile = argument;
        SendAudioCommand("open");
        vle.PlaybackRate = 1.0;
        // The length, end button, date label and FileHasSound are set only when the kernel reports
        // a positive length.
        if (GetAudioTimeMs() > 0) {
            s.display->RefreshDisplay();
            ShowFileInfo(vle.CurrentSoundFile);
            s.display->ShowPosition();
            s.files->EnableButton(FileButton::EndButton, true);
            s.files->ShowDateLabel(true);
            vle.FileHasSound = true;
        }
        // This leaves the position at the end, whereas ReopenSoundFile sends "bof" instead.
        SendAudioCommand("eof");
        // A picture belongs to the dictation only through the same base name with ".bmp".
        std::string bmp = SideFilePath(vle.CurrentSoundFile, ".bmp");
        if (FileExists(bmp)) s.files->ShowPicture(bmp);
        tmrPegel.SetEnabled(true);
    } else if (argument.empty()) {
        // Not sent (the kernel was busy): the dictation stays current.
        if (KernelCommandNotSent(SendAudioCommand("close"))) return;
        unmade.path.clear();
        ShowNoDictation(s);
    } else {
        // Any other argument opens nothing and only drops the pending record.
        unmade.path.clear();
    }
}

void CloseDictation(bool deleteFiles) {
    // The path is copied because OpenSoundFile("") clears CurrentSoundFile.
    std::string path = vle.CurrentSoundFile;
    // A new dictation the kernel has not made a file for has none to lose: a
    // file of its name is another program's.
    if (IsUnmade(path)) deleteFiles = false;
    OpenSoundFile("");
    // Still open (the kernel was busy with another command): nothing is
    // deleted under the kernel.
    if (!path.empty() && vle.CurrentSoundFile == path) return;
    if (deleteFiles && !path.empty() && FileExists(path)) {
        DeleteFileA(path.c_str());
        // Side files belong to a dictation only by its base name with another extension.
        if (EndsWithNoCase(path, ".wav")) {
            DeleteIfPresent(SideFilePath(path, ".bmp"));
            DeleteIfPresent(SideFilePath(path, ".avi"));
        }
        // This runs only when the main file was deleted; a close without deletion skips it.
        NoteClipChange(path);
    }
    Seams().display->RefreshOptionsLevel();
    Seams().display->RefreshDisplay();
}

void LoadSoundFileFromList(const std::string& path) {
    // The current file is closed before the window decides what to accept. OpenSoundFile then
    // opens a returned .wav, closes on "" and only clears the pending record for anything else.
    if (!vle.CurrentSoundFile.empty()) SendAudioCommand("close");
    std::string accepted = Seams().window->AcceptIncomingFile(path);
    OpenSoundFile(accepted);
    Seams().display->ShowPosition();
}

void InitDictate(const std::string& path) {
    // Anything other than a .wav is ignored before the current dictation is touched.
    if (!EndsWithNoCase(path, ".wav")) return;
    LoadSoundFileFromList(path);
    Seams().files->UpdateCover();
}

void ReopenSoundFile(const std::string& path) {
    // A missing file returns before anything changes, so the current dictation stays.
    if (!FileExists(path)) return;
    VleSeams& s = Seams();
    // Unlike OpenSoundFile, this sends no "pause" or "close", leaves the picture and new-dictation
    // buttons alone, and ends at the beginning ("bof").
    unmade.path.clear();
    vle.CurrentSoundFile = path;
    SendAudioCommand("open");
    vle.PlaybackRate = 1.0;
    if (GetAudioTimeMs() > 0) {
        s.display->RefreshDisplay();
        ShowFileInfo(path);
        s.display->ShowPosition();
        s.files->EnableButton(FileButton::EndButton, true);
    }
    SendAudioCommand("bof");
}

void ShowFileInfo(const std::string& path) {
    IFileView& f = *Seams().files;
    WIN32_FIND_DATAA fd;
    // The date label shows the last write time in local time, and it is left unchanged when the
    // file cannot be found.
    if (!path.empty() && FileExists(path) && GetFileFindData(path, fd)) {
        FILETIME local;
        SYSTEMTIME t;
        if (FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t))
            f.SetDateLabel(LocalDateTimeText(t));
    }
    f.EnableNameField(true);
    // An empty path shows the loading text in a disabled field, and its ". . ." later counts as no
    // proposal.
    if (path.empty()) {
        f.SetNameField(IsGerman() ? "laden . . ." : "loading . . .");
        f.EnableNameField(false);
    }
    if (vle.RecordFlag)
        f.SetTransportHint(IsGerman() ? "Leertaste: Aufnahme / Stop" : "Space: Record / Stop");
    else
        f.SetTransportHint("");
    if (!path.empty()) {
        std::string name = FileNameOf(path);
        if (EndsWithNoCase(name, ".wav")) name.resize(name.size() - 4);
        f.SetNameField(name);
    }
}

void ReportDictation() {
    if (vle.CurrentSoundFile.empty() || !VLSrv) return;
    WIN32_FIND_DATAA fd;
    // t starts zeroed, so an unreadable file reports date "00.00.0000" and time "00:00:00" with
    // size 0.
    SYSTEMTIME t{};
    double size = 0;
    if (GetFileFindData(vle.CurrentSoundFile, fd)) {
        FILETIME local;
        if (FileTimeToLocalFileTime(&fd.ftCreationTime, &local)) FileTimeToSystemTime(&local, &t);
        // The high DWORD is scaled by 2^32 in double, so sizes above 4 GiB do not wrap.
        size = static_cast<double>(fd.nFileSizeLow) + static_cast<double>(fd.nFileSizeHigh) * 4294967296.0;
    }
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02u.%02u.%04u", t.wDay, t.wMonth, t.wYear);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
    VLSrv->SetFileName(vle.CurrentSoundFile);
    // The size is rounded to whole KiB; for example, 3000 bytes / 1024 = 2.93 becomes 3.
    VLSrv->SetFileSize(static_cast<int32_t>(std::nearbyint(size / 1024)));
    VLSrv->SetFileCreationTime(time);
    VLSrv->SetFileCreationDate(date);
    VLSrv->SetFileLength(static_cast<int32_t>(std::nearbyint(GetAudioTimeMs() / 1000)));
    // The record number is taken from the display's text with blanks trimmed.
    VLSrv->SetFileNr(TrimBlanks(Seams().display->RecordNumberText()));
}

void NotifyServer(int kind) {
    if (!VLSrv) return;
    // Kinds other than 4, 5 and 6 send nothing.
    switch (kind) {
        case 4: VLSrv->FileClosed(vle.CurrentSoundFile); break;
        case 5: VLSrv->DictationFinished(vle.CurrentSoundFile); break;
        case 6: VLSrv->SendMail(vle.CurrentSoundFile); break;
        default: break;
    }
}

// Every field is reset to empty or zero so the server shows no stale dictation.
void ClearReport() {
    if (!VLSrv) return;
    VLSrv->SetFileName("");
    VLSrv->SetFileSize(0);
    VLSrv->SetFileCreationTime("");
    VLSrv->SetFileCreationDate("");
    VLSrv->SetFileLength(0);
    VLSrv->SetFileNr("");
}

std::string DiskRootOf(const std::string& path) {
    std::string p = TrimBlanks(path);
    // Forward slashes are turned into backslashes first, so "d:/x" and "//srv/share" are handled
    // the same way.
    for (char& c : p)
        if (c == '/') c = '\\';
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // \\server\share\ : the share is the volume.
        size_t server = p.find('\\', 2);
        // Example: in "\\srv\share\dict" the server ends at index 5 and the share at 11, giving
        // "\\srv\share\". "\\srv" with no share, or "\\\x" with an empty server, gives "".
        if (server == std::string::npos || server == 2) return "";
        size_t share = p.find('\\', server + 1);
        std::string root = share == std::string::npos ? p : p.substr(0, share);
        // "\\srv\" has an empty share name, so root is no longer than server + 1 and "" is
        // returned.
        if (root.size() <= server + 1) return "";
        return root + "\\";
    }
    // The drive letter keeps its case, so "d:\x" gives "d:\".
    if (p.size() >= 2 && p[1] == ':') return p.substr(0, 1) + ":\\";
    return "";
}

double GetDiskFreeBytes(const std::string& path) {
    // A relative folder ("dict") lies below the current folder.
    std::string full = TrimBlanks(path);
    char buf[MAX_PATH * 2] = {};
    DWORD n = full.empty() ? 0 : GetFullPathNameA(full.c_str(), sizeof buf, buf, nullptr);
    // A failed call, or a result too long for buf, keeps the trimmed path, which may then have no
    // root.
    if (n > 0 && n < sizeof buf) full = buf;
    std::string root = DiskRootOf(full);
    if (root.empty()) return kFreeSpaceUnknown;
    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    if (!GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeClusters, &total)) return kFreeSpaceUnknown;
    // The product is formed in double, so large disks do not overflow 32-bit arithmetic.
    double bytes = static_cast<double>(spc) * bps * freeClusters;
    // The cap also holds down GetMaxRecordSeconds, because 2 000 000 000 / 24000 is already above
    // 900.
    return bytes > 2000000000.0 ? 2000000000.0 : bytes;
}

int32_t GetMaxRecordSeconds() {
    double bytes = GetDiskFreeBytes(DictationFolder());
    // Space that cannot be measured sets no limit of its own.
    if (bytes < 0) return 900;
    // Example: 12 000 000 free bytes / 24000 gives 500 seconds, and 30 000 000 bytes gives 1250,
    // which is capped at 900.
    long long seconds = static_cast<long long>(bytes) / 24000;
    return seconds > 900 ? 900 : static_cast<int32_t>(seconds);
}

}  // namespace vlpc
