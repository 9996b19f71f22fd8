// Rules of the clip list: which dictations of the folder it shows, in which
// order, how an entry reads and names its file, and deleting listed clips
// with their side files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vlpc {

struct ClipFile {
    std::string name;   // file name with extension, no folder
    uint64_t size = 0;  // bytes
    FILETIME written{}; // last write (UTC)
};

// Only regular files whose extension is exactly ".wav" (any case) and that
// hold data: a pattern match alone would also take short-name aliases.
bool IsListedClip(const std::string& name, uint64_t size, bool directory);
// The oldest first, so the last entry is the newest dictation; equal times by name.
void SortClipFiles(std::vector<ClipFile>& files);
// The folder's clips, filtered and sorted.
std::vector<ClipFile> ScanClipFolder(const std::string& folder);

// Length of a clip as "m:ss": size / 2320 bytes a second, rounded.
std::string ClipLengthText(uint64_t size);
// "<date and time without seconds> (m:ss) <name>".
std::string ClipEntryText(const std::string& dateTimeText, uint64_t size, const std::string& name);
// File date and time in local time, short date and time without seconds.
std::string ClipDateTimeText(const FILETIME& written);
// The path an entry names: folder + "\" + the text after its first ")",
// trimmed; folder + "\" when the entry has no ")".
std::string ClipEntryPath(const std::string& folder, const std::string& entry);
// The entry "next" goes to: the first without an open dictation, else the
// one after the open dictation's entry, wrapping; -1 for an empty list.
int NextClipIndex(const std::vector<std::string>& entries, const std::string& openDictation);
// What the abbreviation box stores: its text, "VLPC" when empty.
std::string KuerzelValue(const std::string& text);
// The abbreviation box's text without the characters no file name may hold
// (\ / : * ? " < > | and control characters): every numbered name begins
// with the abbreviation, so one of them would refuse them all.
std::string KuerzelText(const std::string& typed);

// Deletes each dictation with its ".bmp" and ".avi" side files; the open
// dictation is never deleted. Files that cannot be deleted are skipped.
// Returns how many dictations were deleted.
int DeleteClips(const std::vector<std::string>& paths, const std::string& openDictation);

}  // namespace vlpc
