// Shared fixture of the recorder's tests: the fake kernel bound, the settings
// pointed at a file in the test's own folder, and seams that record what the
// core asks of the main window.
#pragma once

#include "recorder/VLSrvLink.h"
#include "recorder/clsCommand.h"
#include "recorder/fakes/FakeKernelClient.h"
#include "recorder/modIni.h"
#include "recorder/testing/TestFolder.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTimers.h"
#include "recorder/vleValues.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace vltest {

// Gives an empty string when the call fails, since the buffer starts zeroed; SetUp takes the
// fixture's folder and the settings path from it.
inline std::string CurrentFolder() {
    char buf[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

// Stands in for the state display: each call is counted or its argument kept, so a test can check
// what the core asked for and how often.
struct RecordingDisplay : vlpc::IStateDisplay {
    std::vector<int> codes;
    int resets = 0, refreshes = 0, positions = 0, cleared = 0, tips = 0;
    bool levelShown = false;
    // Stays -1 until ShowLevel is first called, so a test can tell no call apart from a call with
    // zero.
    double levelFraction = -1;
    bool playAlternate = false;
    // RecordNumberText hands this back; a test may change it before the core reads it.
    std::string recNum = "VLPC-3/10 ";
    void UpdateButtons(int code) override { codes.push_back(code); }
    void ResetRecordLimitWarnings() override { ++resets; }
    void RefreshDisplay() override { ++refreshes; }
    void ShowPosition() override { ++positions; }
    void ClearPositionTexts() override { ++cleared; }
    std::string RecordNumberText() override { return recNum; }
    void ShowLevel(bool visible, double fraction) override {
        levelShown = visible;
        levelFraction = fraction;
    }
    void SetPlayPicture(bool alternate) override { playAlternate = alternate; }
    void ClearPositionTip() override { ++tips; }
    // The most recent button code, or 0 when UpdateButtons was never called.
    int LastCode() const { return codes.empty() ? 0 : codes.back(); }
};

// Keeps every error text in order but only the latest picture, which ClearPicture empties.
struct RecordingFiles : vlpc::IFileView {
    std::vector<std::string> errors;
    std::string picture;
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowPicture(const std::string& p) override { picture = p; }
    void ClearPicture() override { picture.clear(); }
};

struct RecordingClips : vlpc::IClipList {
    bool hasList = false;
    std::string mru;
    int unloads = 0;
    // The test sets hasList to choose what InitForm reports.
    bool InitForm() override { return hasList; }
    std::string GetMRU() override { return mru; }
    void Unload() override { ++unloads; }
};

struct RecordingWindow : vlpc::IMainWindow {
    int newPresses = 0, spaces = 0, unloads = 0, tracking = 0;
    void PressNewDictationButton() override { ++newPresses; }
    void SpaceKey() override { ++spaces; }
    void Unload() override { ++unloads; }
    void RefreshWindowTracking() override { ++tracking; }
    std::vector<std::string> takeStops;  // the messages of takes the kernel stopped
    void TellTakeStopped(const std::string& text) override { takeStops.push_back(text); }
    std::vector<std::string> closeFails;  // the messages of closes the kernel could not finish
    void TellCloseFailed(const std::string& text) override { closeFails.push_back(text); }
};

// The server object as the recorder sees it: every call in order.
struct RecordingServer : vlpc::IVLSrv {
    // Not owned: UseServer points it at the fixture's serverLog, and TearDown resets VLSrv before
    // the fixture goes away.
    std::vector<std::string>* log;
    explicit RecordingServer(std::vector<std::string>* l) : log(l) {}
    // Setters log as Name=value and notifications as Name(text), so one vector shows the order of
    // both kinds.
    void SetGUI(const std::string& v) override { log->push_back("GUI=" + v); }
    void SetFileName(const std::string& v) override { log->push_back("FileName=" + v); }
    void SetFileSize(int32_t v) override { log->push_back("FileSize=" + std::to_string(v)); }
    void SetFileCreationTime(const std::string& v) override { log->push_back("FileCreationTime=" + v); }
    void SetFileCreationDate(const std::string& v) override { log->push_back("FileCreationDate=" + v); }
    void SetFileLength(int32_t v) override { log->push_back("FileLength=" + std::to_string(v)); }
    void SetFileNr(const std::string& v) override { log->push_back("FileNr=" + v); }
    void FileClosed(const std::string& m) override { log->push_back("FileClosed(" + m + ")"); }
    void DictationFinished(const std::string& m) override { log->push_back("DictationFinished(" + m + ")"); }
    void SendMail(const std::string& m) override { log->push_back("SendMail(" + m + ")"); }
};

class RecorderTest : public ::testing::Test {
protected:
    // Each test starts from fresh global state, with values, seams, the command singleton, the
    // one-shot tag and the server all reset here. A missing fake kernel stops the test at once.
    void SetUp() override {
        ASSERT_TRUE(kernel.ok) << "fake kernel not found at " << vlfake::FakeKernelPath();
        vlpc::vle = vlpc::VleValues{};
        // A fixed non-null handle value rather than a real window.
        vlpc::vle.IpcWindowHandle = reinterpret_cast<HWND>(0x1234);
        folder = CurrentFolder();
        vlpc::SettingsFileName = folder + "\\test-settings.ini";
        // Removed before the test so that settings from an earlier run cannot leak in.
        DeleteFileA(vlpc::SettingsFileName.c_str());
        // The recording objects are members, so the seams point into this fixture and are valid
        // only until TearDown clears them.
        vlpc::SetSeams(&display, &files, &clips, &window);
        vlpc::clsCommand::Instance() = vlpc::clsCommand{};
        vlpc::OneShot.Tag.clear();
        serverLog.clear();
        vlpc::VLSrv.reset();
    }
    void TearDown() override {
        // Seams are cleared first so nothing reaches the recording members after the test, and the
        // settings name goes back to verolan.ini for whatever runs next.
        vlpc::SetSeams(nullptr, nullptr, nullptr, nullptr);
        vlpc::VLSrv.reset();
        DeleteFileA(vlpc::SettingsFileName.c_str());
        vlpc::SettingsFileName = "verolan.ini";
    }
    // Called by tests that need a server; without it VLSrv stays empty, as SetUp left it.
    void UseServer() { vlpc::VLSrv = std::make_unique<RecordingServer>(&serverLog); }

    vlfake::FakeKernelClient kernel;
    RecordingDisplay display;
    RecordingFiles files;
    RecordingClips clips;
    RecordingWindow window;
    std::vector<std::string> serverLog;
    std::string folder;
};

}  // namespace vltest
