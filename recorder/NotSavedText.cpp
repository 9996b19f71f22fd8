/*
 * Builds the messages shown when a file could not be copied, written or made, in German or English
 * as the caller chooses. NotSavedReason turns a vl::TWholeResult into one sentence giving the
 * cause. Each per-case text puts a headline naming the file before that sentence and, where the
 * case allows, adds a last line saying what was kept. Lines are joined with CR LF.
 */
#include "recorder/NotSavedText.h"

#include "recorder/modText.h"
#include "soundkernel/libshared/uVar.h"

namespace vlpc {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string NotSavedReason(const vl::TWholeResult& r, const std::string& folder, bool german) {
    const std::string q = Quoted(folder);
    // A read failure comes first and names no folder, since the folder played no part in it.
    if (r.sourceFailed)
        return german ? "Die Datei konnte nicht gelesen werden (Fehler " + std::to_string(r.error) + ")."
                      : "The file could not be read (error " + std::to_string(r.error) + ").";
    // Errors that vl::IsNoRoomError accepts are tested before the switch, so any such code names
    // the disk of the folder.
    if (vl::IsNoRoomError(r.error))
        return german ? "Auf dem Datenträger von " + q + " ist nicht genug Platz."
                      : "There is not enough room on the disk of " + q + ".";
    // Access and path errors get a sentence naming the folder; any other code is printed as its
    // decimal number.
    switch (r.error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return german ? "In den Ordner " + q + " kann nicht geschrieben werden."
                          : "The folder " + q + " cannot be written to.";
        case ERROR_PATH_NOT_FOUND:
            return german ? "Der Ordner " + q + " ist nicht erreichbar." : "The folder " + q + " cannot be reached.";
        case ERROR_SHARING_VIOLATION:
            return german ? "Die Datei ist in einem anderen Programm geöffnet." : "The file is open in another program.";
        default:
            // "Sie" refers to the file named by the headline that comes before this sentence.
            return german ? "Sie konnte in " + q + " nicht geschrieben werden (Fehler " + std::to_string(r.error) + ")."
                          : "It could not be written in " + q + " (error " + std::to_string(r.error) + ").";
    }
}

std::string IncomingNotSavedText(const std::string& source, const std::string& folder, const vl::TWholeResult& r,
                                 bool moved, bool german) {
    // moved only picks the verb; both variants are followed by the same closing line saying the
    // source was left alone.
    std::string what = german ? Quoted(source) + (moved ? " konnte nicht in den Diktatordner verschoben werden."
                                                        : " konnte nicht in den Diktatordner kopiert werden.")
                              : Quoted(source) + (moved ? " could not be moved into the dictation folder."
                                                        : " could not be copied into the dictation folder.");
    // Three lines: what failed, why, and what became of the file.
    return what + "\r\n" + NotSavedReason(r, folder, german) + "\r\n" +
           (german ? "Die Datei bleibt, wo sie war; im Diktatordner wurde nichts angelegt."
                   : "The file stays where it was; nothing was added to the dictation folder.");
}

std::string SaveAsNotSavedText(const std::string& target, const vl::TWholeResult& r, bool targetExisted,
                               bool german) {
    std::string text = german ? "Das Diktat konnte nicht unter " + Quoted(target) + " gespeichert werden."
                              : "The dictation could not be saved as " + Quoted(target) + ".";
    // The reason names the target's folder as found by FolderOf, not the target itself.
    text += "\r\n" + NotSavedReason(r, FolderOf(target), german);
    // Only when a file already stood at target does the text add that its content is kept; a new
    // name gets no such line.
    if (targetExisted)
        text += german ? "\r\nDie Datei " + Quoted(target) + " bleibt, wie sie war."
                       : "\r\nThe file " + Quoted(target) + " stays as it was.";
    return text;
}

std::string PictureNotSavedText(const std::string& bmp, const vl::TWholeResult& r, bool hadPicture, bool german) {
    std::string text = german ? "Das Bild konnte nicht als " + Quoted(bmp) + " gespeichert werden."
                              : "The picture could not be saved as " + Quoted(bmp) + ".";
    text += "\r\n" + NotSavedReason(r, FolderOf(bmp), german);
    // Without an earlier picture the text ends at the reason.
    if (hadPicture)
        text += german ? "\r\nDas Diktat behält sein bisheriges Bild." : "\r\nThe dictation keeps its previous picture.";
    return text;
}

std::string VideoClipNotMadeText(const std::string& avi, const std::string& libraryText, const std::string& wav,
                                 bool german) {
    std::string text = german ? "Der Videoclip " + Quoted(avi) + " konnte nicht erstellt werden."
                              : "The video clip " + Quoted(avi) + " could not be made.";
    // The library's words become their own line only when it gave any.
    if (!libraryText.empty()) text += "\r\n" + libraryText;
    // Always ends by naming the sound file that goes on in place of the clip.
    text += german ? "\r\nDas Diktat wird ohne sein Bild weitergegeben: " + Quoted(wav)
                   : "\r\nThe dictation is handed on without its picture: " + Quoted(wav);
    return text;
}

std::string AttachmentNotSavedText(const std::string& name, const std::string& folder, const std::string& detail,
                                   bool german) {
    std::string text = german ? "Der Anhang " + Quoted(name) + " konnte nicht im Diktatordner " + Quoted(folder) +
                                    " gespeichert werden."
                              : "The attachment " + Quoted(name) + " could not be saved in the dictation folder " +
                                    Quoted(folder) + ".";
    // The drop helper's detail gets its own line only when it is not empty.
    if (!detail.empty()) text += "\r\n" + detail;
    text += german ? "\r\nIm Diktatordner wurde nichts davon behalten; der Anhang bleibt, wo er herkam."
                   : "\r\nNothing of it was kept in the dictation folder; the attachment stays where it came from.";
    return text;
}

std::string PhoneFileLine(const PhoneFileKept& k, bool german) {
    // An empty reason stands for a file that was not tried and is shown as "not fetched."; any
    // other reason is shown as given after the device path.
    return k.devicePath + " - " + (k.reason.empty() ? (german ? "nicht abgeholt." : "not fetched.") : k.reason);
}

std::string PhoneFilesKeptText(const std::vector<PhoneFileKept>& kept, bool stopped, bool german) {
    std::string text;
    // The stop line comes before the heading, so it explains why some listed files were never
    // tried.
    if (stopped)
        text = german ? "Das Abholen wurde angehalten: Der Diktatordner nimmt nichts mehr auf.\r\n"
                      : "The fetch was stopped: the dictation folder takes nothing more.\r\n";
    text += german ? "Diese Aufnahmen bleiben auf dem Telefon:" : "These recordings stay on the phone:";
    // One line per kept file after the heading; an empty list leaves the heading alone.
    for (const PhoneFileKept& k : kept) text += "\r\n" + PhoneFileLine(k, german);
    return text;
}

}  // namespace vlpc
