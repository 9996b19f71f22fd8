// A stand-in mail program with the Simple MAPI exports: it signs on with the
// session it is told, and writes down every message it is asked to send
// instead of sending it. Tests read the record through FakeMapiRecord.
#include <windows.h>
#include <mapi.h>

#include <cstring>
#include <string>

namespace {

ULONG g_logonResult = SUCCESS_SUCCESS;
ULONG g_sendResult = SUCCESS_SUCCESS;
LHANDLE g_session = 0x51;
std::string g_record;

std::string Text(const char* s) { return s ? s : "(null)"; }

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI FakeMapiScript(ULONG logonResult, ULONG sendResult, ULONG_PTR session) {
    g_logonResult = logonResult;
    g_sendResult = sendResult;
    g_session = session;
    g_record.clear();
}

__declspec(dllexport) int WINAPI FakeMapiRecord(char* buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(g_record.size());
    std::strncpy(buffer, g_record.c_str(), static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
    return static_cast<int>(g_record.size());
}

ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR profile, LPSTR password, FLAGS flags, ULONG, LPLHANDLE session) {
    g_record += "logon flags=" + std::to_string(flags) + " profile=" + Text(profile) + " password=" + Text(password) + "\n";
    if (g_logonResult != SUCCESS_SUCCESS) return g_logonResult;
    *session = g_session;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
    g_record += "logoff session=" + std::to_string(session) + "\n";
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage m, FLAGS flags, ULONG) {
    g_record += "send session=" + std::to_string(session) + " flags=" + std::to_string(flags) +
                " subject=" + Text(m->lpszSubject) + " note=[" + Text(m->lpszNoteText) + "]" +
                " recipients=" + std::to_string(m->nRecipCount) + " files=" + std::to_string(m->nFileCount);
    for (ULONG i = 0; i < m->nFileCount; ++i)
        g_record += " file=" + Text(m->lpFiles[i].lpszPathName) + " name=" + Text(m->lpFiles[i].lpszFileName) +
                    " position=" + std::to_string(m->lpFiles[i].nPosition);
    g_record += "\n";
    return g_sendResult;
}

}  // extern "C"
