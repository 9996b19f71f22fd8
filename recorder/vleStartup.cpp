/*
 * Holds the plain start-up rules: a process scan that finds another copy of this program by file
 * name, the choice of what a second start does, and parsing of the stored hand-over window and
 * window sizes. It also builds the text of a failed hand-over and provides the blocking pauses.
 * The functions share no state. The caller gathers StartFacts (instance check, command line)
 * before DecideStart and acts on the StartAction it returns.
 */
#include "recorder/vleStartup.h"

#include "recorder/modText.h"

#include <tlhelp32.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vlpc {

void PauseMs(unsigned ms) {
    // The loop sleeps 1 ms at a time until the steady clock passes the end, so the pause lasts at
    // least ms and handles no messages meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ShortPause() { PauseMs(250); }
void TinyPause() { PauseMs(20); }

bool IsOwnProgramEntry(const std::string& entryExe, const std::string& ownExe) {
    // With no ']' find gives npos and the whole text is kept; "VLPC.exe]extra" becomes "VLPC.exe".
    std::string name = entryExe.substr(0, entryExe.find(']'));
    name = FileNameOf(name);
    return !name.empty() && EqualsNoCase(name, FileNameOf(ownExe));
}

ScanResult ScanForOtherInstance(const std::string& ownExe, DWORD ownPid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return ScanResult::SnapshotFailed;
    ScanResult result = ScanResult::NoneFound;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    // The scan stops at the first match; the snapshot handle is closed on every path after it was
    // made.
    for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) {
        if (pe.th32ProcessID != ownPid && IsOwnProgramEntry(pe.szExeFile, ownExe)) {
            result = ScanResult::OtherRunning;
            break;
        }
    }
    CloseHandle(snap);
    return result;
}

StartAction DecideStart(const StartFacts& f) {
    // Order matters: a quit request wins over a file, and a file wins over an empty command line;
    // a line with neither gives Exit.
    if (!f.otherInstance) return StartAction::Continue;
    if (f.quit) return StartAction::ClosePrevAndExit;
    if (!f.wave.empty()) return StartAction::HandOverAndExit;
    if (f.commandLineEmpty) return StartAction::ActivateAndExit;
    return StartAction::Exit;
}

HWND ParseIpcHandle(const std::string& text) {
    std::string t = TrimBlanks(text);
    if (t.empty()) return nullptr;
    char* end = nullptr;
    unsigned long v = std::strtoul(t.c_str(), &end, 16);
    if (!end || *end != '\0') return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

std::string HandOverFailedText(const std::string& wave, bool german) {
    return std::string(german ? "Der laufende Recorder ist nicht erreichbar. Diese Datei wurde nicht übergeben:"
                              : "The running recorder cannot be reached. This file was not handed over:") +
           "\r\n" + wave;
}

long StoredSize(const std::string& text) {
    std::string t = TrimBlanks(text);
    if (t.empty()) return -1;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // Rejects trailing text, fractions and magnitudes above 1e7: "4215.5" fails the floor test and
    // gives -1.
    if (!end || *end != '\0' || v != std::floor(v) || std::fabs(v) > 1e7) return -1;
    return static_cast<long>(v);
}

std::string SizeText(double twips) {
    char buf[32];
    // Rounding through float keeps single precision, and %.7g drops trailing zeros, so 4215 prints
    // "4215" and 2147.5 prints "2147.5".
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(twips)));
    return buf;
}

}  // namespace vlpc
