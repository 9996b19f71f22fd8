// The texts that tell the user that a file of theirs could not be saved,
// and why, in the recorder's two languages (Windows-1252 texts). Each names
// what could not be saved and what became of it; nothing is ever lost
// without one of them.
#pragma once

#include "soundkernel/libshared/uWholeFile.h"

#include <string>
#include <vector>

namespace vlpc {

// Why a whole copy or write failed, as one sentence: the source unreadable,
// no room on the disk of folder, a folder that cannot be written to, or the
// platform's error number.
std::string NotSavedReason(const vl::TWholeResult& result, const std::string& folder, bool german);

// A file dropped or handed over could not be copied (moved: a marked file)
// into the dictation folder; it stays where it was.
std::string IncomingNotSavedText(const std::string& source, const std::string& folder, const vl::TWholeResult& result,
                                 bool moved, bool german);
// Save As could not write target; targetExisted: what it held is kept.
std::string SaveAsNotSavedText(const std::string& target, const vl::TWholeResult& result, bool targetExisted,
                               bool german);
// The picture could not be saved as bmp; hadPicture: the old one is kept.
std::string PictureNotSavedText(const std::string& bmp, const vl::TWholeResult& result, bool hadPicture, bool german);
// The video clip could not be made (libraryText: the video library's own
// words, may be empty); the sound file is handed on instead.
std::string VideoClipNotMadeText(const std::string& avi, const std::string& libraryText, const std::string& wav,
                                 bool german);
// A dropped attachment could not be saved in the folder (detail: the drop
// helper's own words, may be empty).
std::string AttachmentNotSavedText(const std::string& name, const std::string& folder, const std::string& detail,
                                   bool german);

// One recording that stayed on the phone, and why ("" when it was not tried
// after the fetch stopped).
struct PhoneFileKept {
    std::string devicePath;
    std::string reason;
};
// The line that names it: its path on the phone and the reason.
std::string PhoneFileLine(const PhoneFileKept& kept, bool german);
// The one message of a fetch that left recordings on the phone; stopped:
// the dictation folder took no more, and the rest were not tried.
std::string PhoneFilesKeptText(const std::vector<PhoneFileKept>& kept, bool stopped, bool german);

}  // namespace vlpc
