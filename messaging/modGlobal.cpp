#include "messaging/modGlobal.h"

#include <windows.h>

#include <algorithm>

#include "messaging/clsApi.h"
#include "messaging/modHelper.h"

namespace vlmsg {

namespace {

std::string FileReport(const char* head, const clsMessage& r) {
    return head + r.FileName + "###GUI:" + r.GUI + "###CreationTime:" + r.FileCreationTime +
           "###CreationDate:" + r.FileCreationDate + "###FileNr:" + r.FileNr +
           "###FileLength:" + std::to_string(r.FileLength) + "###FileSize:" + std::to_string(r.FileSize);
}

bool ClientKeyword(const std::string& key, const std::string& value, clsMessage& r) {
    if (key == "finished") r.Action = VLE_DictationFinished, r.FileName = value;
    else if (key == "closed") r.Action = VLE_FileClosed, r.FileName = value;
    else if (key == "sendmail") r.Action = VLE_SendMail, r.FileName = value;
    else if (key == "gui") r.GUI = value;
    else if (key == "creationtime") r.FileCreationTime = value;
    else if (key == "creationdate") r.FileCreationDate = value;
    else if (key == "filenr") r.FileNr = value;
    // A number field that is not a number stays 0, as the record was cleared.
    else if (key == "filelength") r.FileLength = ParseLong(value).value_or(0);
    else if (key == "filesize") r.FileSize = ParseLong(value).value_or(0);
    else return false;
    return true;
}

bool ServerKeyword(const std::string& key, const std::string& value, clsMessage& r) {
    if (key == "loadfile") r.Action = VLE_FileLoad, r.FileName = value;
    else if (key == "gui") r.GUI = value;
    else return false;
    return true;
}

}  // namespace

std::string BuildPeerMessage(long kind, const std::string& text, const clsMessage& record) {
    switch (kind) {
    case VLE_Load: return "load###GUI:" + record.GUI;
    case VLE_LoadWithFile: return "load:" + text + "###GUI:" + record.GUI;
    case VLE_FileLoad: return "loadfile:" + text + "###GUI:" + record.GUI;
    case VLE_FileClosed: return FileReport("closed:", record);
    case VLE_DictationFinished: return FileReport("finished:", record);
    case VLE_SendMail: return FileReport("sendmail:", record);
    default: return "###" + text;
    }
}

bool ParsePeerMessage(MessagingSide::Role role, const std::string& text, clsMessage& record) {
    std::vector<std::string> parts = SplitText(text, "###");
    if (parts.empty()) return false;
    record.Clear();
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        std::string key, value;
        size_t colon = part.find(':');
        if (colon == std::string::npos) {
            key = LowerCase(TrimBlanks(part));
        } else {
            key = LowerCase(TrimBlanks(part.substr(0, colon)));
            value = TrimBlanks(part.substr(colon + 1));
        }
        if (role == MessagingSide::Client) ClientKeyword(key, value, record);
        else ServerKeyword(key, value, record);
    }
    return true;
}

long SendPeerMessage(clsApi& api, const std::string& handles, const std::string& text, long kind,
                     const clsMessage& record) {
    std::vector<uintptr_t> served;
    for (const std::string& entry : SplitText(handles, "##")) {
        if (entry.empty()) continue;
        std::optional<uintptr_t> handle = ParseHandle(entry);
        if (!handle) return DISP_E_TYPEMISMATCH;
        // Several objects of one thread publish the same box: it hears each message once.
        if (std::find(served.begin(), served.end(), *handle) != served.end()) continue;
        served.push_back(*handle);
        // Built per handle: a receiver in this thread may have changed the record.
        api.SendText(*handle, BuildPeerMessage(kind, text, record));
    }
    return S_OK;
}

bool LaunchParameters(const std::string& fileName, const std::string& gui, std::string& parameters) {
    std::string file = TrimBlanks(fileName);
    // The started program cuts its command line at every "###" and takes the
    // rest as it stands (blanks and quotes included). A value must not bring a
    // "###" of its own, nor end in "#" (it would join the separator after it
    // and move the cut), nor hold a NUL (the command line would end there).
    for (const std::string* v : std::initializer_list<const std::string*>{&file, &gui}) {
        if (v->find("###") != std::string::npos || v->find('\0') != std::string::npos) return false;
        if (!v->empty() && v->back() == '#') return false;
    }
    parameters = file;
    if (!gui.empty()) parameters += "###gui:" + gui;
    parameters += "###extern";
    return true;
}

}  // namespace vlmsg
