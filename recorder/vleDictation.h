// Dictation files of the recorder: naming, creating, opening, closing and
// deleting with their picture and video side files; the file information
// shown for the loaded file; the disk-space estimate; the server report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vlpc {

// The dictation folder: setting NetworkDrive without trailing backslash, or the program folder.
std::string DictationFolder();
// The next numbered name: counter step (999 -> 1000 -> "000", above 999 starts at 1) and BKZ.
std::string NextNumberedName();
// "The folder "<folder>" cannot be reached." in the user's language.
std::string FolderUnreachableText(const std::string& folder, bool german);
// The message for a dictation folder that cannot take a new dictation (it
// does not exist, its share or drive cannot be reached, it is a file); ""
// when it can.
std::string DictationFolderProblem(const std::string& folder, bool german);
// The message when the kernel cannot start a take because the dictation's
// folder is full (result 12) or cannot be written to (13), naming the
// folder; "" for any other result.
std::string RecordRefusedText(int32_t result, const std::string& folder, bool german);
// The message when the kernel could not write a dictation's instruction part
// and markers back at its close because the disk is full (12) or cannot be
// written (13): they are kept beside it until it is opened again. "" for any
// other result.
std::string CloseFailedText(int32_t result, const std::string& dictation, bool german);
// Before a new dictation is named: true when the dictation folder can take
// it, else the message is shown at once and false returned.
bool DictationFolderReady();
// The name field's name, or a numbered one when the field holds no proposal.
std::string GetNewFileName();
// Full path of a new dictation that names no existing file: a taken
// numbered name moves on to the next number, a taken typed name gets "_2",
// "_3", ...; "" with a message in reason when the name is refused. Until the
// kernel has made its file, a file of that name is not the recorder's.
std::string NewDictationPath(std::string* reason);
// The kernel refused to make the current new dictation's file because a file
// of its name exists (another program made it after the name was chosen):
// the dictation moves on to the next free name by the same rule, shown in the
// name field. False when the current dictation is no such new one or no name
// is left.
bool MoveNewDictationToFreeName();
// The kernel has made the current new dictation's file: it is the recorder's.
void NewDictationFileMade();
// The current dictation is a new one whose file the kernel has not made: no
// file is open, and there is none to report.
bool CurrentDictationUnmade();
// Tests: called with a new dictation's path right after the name was found
// free, before the kernel is given it (another program may take it then).
extern std::function<void(const std::string&)> NewNameChecked;
// folder\fileName when no file has that name, else the first free one of
// "base_2.ext", "base_3.ext", ... up to 1001; "" when none is free.
std::string FreeFilePath(const std::string& folder, const std::string& fileName);
// A side file of a dictation (".bmp", ".avi"): the extension replaced, whatever its case.
std::string SideFilePath(const std::string& dictation, const std::string& ext);
// The name (without ".wav") of the current dictation when it is a .wav
// directly in the folder; "" when none is current or it lives elsewhere.
std::string CurrentNameInFolder(const std::string& folder);

void OpenSoundFile(const std::string& argument);  // "new", a ".wav" path, or "" (close)
void CloseDictation(bool deleteFiles);
void InitDictate(const std::string& path);
void LoadSoundFileFromList(const std::string& path);
void ReopenSoundFile(const std::string& path);
void ShowFileInfo(const std::string& path);

void ReportDictation();
void NotifyServer(int kind);  // 4 FileClosed, 5 DictationFinished, 6 SendMail
void ClearReport();

// Free bytes on the drive or network share of path (a relative path taken
// from the current folder), at most 2 000 000 000; kFreeSpaceUnknown when
// the space cannot be measured.
inline constexpr double kFreeSpaceUnknown = -1;
double GetDiskFreeBytes(const std::string& path);
// The root GetDiskFreeBytes measures: "C:\" or "\\server\share\"; "" when none.
std::string DiskRootOf(const std::string& path);
// Seconds that fit on the dictation folder's drive at 24000 bytes a second,
// at most 900; 900 when the free space cannot be measured.
int32_t GetMaxRecordSeconds();

}  // namespace vlpc
