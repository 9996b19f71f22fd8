#include "recorder/vleTransport.h"

#include "recorder/ApiSupport.h"
#include "recorder/modSound.h"
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/RecorderFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace vlpc;
using vltest::RecorderTest;

class TransportTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        vle.CurrentSoundFile = folder + "\\VLPC001.wav";
        vle.VosValue = 1;
        vle.VosStepText = "2";
    }
    // A loaded 10-second file in the given state and position.
    void Script(int32_t state, double posMs, double lenSeconds = 10) {
        kernel.SetFile(1, lenSeconds, 1, 11025);
        kernel.SetState(state);
        kernel.SetPosition(posMs);
        ReturnAudio(kc::QueryState, nullptr, nullptr, nullptr, &vle.SoundInfo);  // record refreshed
        kernel.ClearLog();
        display.codes.clear();
    }
};

// Every verb in the states that matter: the kernel commands it sends, in
// order, and the display code it leaves.
TEST_F(TransportTest, VerbByStateTable) {
    struct Case {
        const char* verb;
        int32_t state;
        double pos;
        const char* commands;
        int code;  // 0: no display code
    } cases[] = {
        {"bof", rsPaused, 5000, "20 7", 2},
        {"close", rsPaused, 5000, "258", 1},
        {"send", rsStopped, 0, "258", 1},
        {"eof", rsStopped, 0, "20 7", 3},
        {"ff", rsPlaying, 1000, "5", 6},
        {"rew", rsPlaying, 1000, "6", 6},
        {"ff", rsSpooling, 1000, "", 0},
        {"rew", rsSpooling, 1000, "", 0},
        {"new", rsNoFileLoaded, 0, "261 15 266 263", 1},
        {"newgsm", rsNoFileLoaded, 0, "261 15 266 263", 1},
        {"open", rsNoFileLoaded, 0, "261 15 13 1 263", 2},
        {"pause", rsPlaying, 0, "3", 2},
        {"pause", rsPlaying, 5000, "3", 4},      // the middle
        {"pause", rsRecording, 9800, "3", 3},    // at the end (within 250 ms)
        {"pause", rsPaused, 5000, "", 0},        // paused already: nothing
        // A take the kernel stopped by a fault: no code 3, which would play;
        // the keypad shows the pause.
        {"pause", rsDiskFull, 5000, "", 4},
        {"pause", rsWriteFailed, 0, "", 2},
        {"pause", rsInputFailed, 9800, "", 3},
        {"play", rsStopped, 3000, "3", 5},
        {"play", rsPaused, 3000, "3", 5},
        {"play", rsPlaying, 3000, "3", 4},
        {"play", rsInputFailed, 3000, "3", 5},  // stopped by a fault: plays as from a stop
        {"play", rsStopped, 9900, "20 7 3", 5},  // at the end: back 2.5 s first
        {"play-1", rsPaused, 3000, "3", 0},
        {"record", rsNoFileLoaded, 0, "262 260 259", 5},
        {"record", rsPaused, 4000, "262 260 259", 5},
        {"recins", rsPaused, 4000, "262 260 259", 5},
        {"silent", rsStopped, 0, "14", 0},
        {"unknown", rsStopped, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " in state " + std::to_string(c.state) + " at " + std::to_string(c.pos));
        vle.CurrentSoundFile = folder + "\\VLPC001.wav";
        Script(c.state, c.pos);
        EXPECT_EQ(SendAudioCommand(c.verb), 0);
        std::string sent = kernel.Commands();
        EXPECT_EQ(sent, c.commands);
        EXPECT_EQ(display.LastCode(), c.code);
    }
}

TEST_F(TransportTest, ParametersOfTheCommands) {
    Script(rsNoFileLoaded, 0);
    vle.InputDeviceIndex = 0;
    vle.OutputDeviceIndex = 2;
    std::string file = vle.CurrentSoundFile;
    SendAudioCommand("new");
    auto calls = kernel.CommandCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].hwnd, 0u);  // device codes go without the window handle
    EXPECT_EQ(calls[0].intParam, 0);
    EXPECT_EQ(calls[1].hwnd, 0u);
    EXPECT_EQ(calls[1].intParam, 2);
    EXPECT_EQ(calls[2].hwnd, 0x1234u);
    EXPECT_EQ(std::string(calls[2].text), file);
    EXPECT_EQ(calls[3].intParam, 2);  // VOSSTEP

    kernel.ClearLog();
    vle.VosValue = 0;
    SendAudioCommand("recins");
    calls = kernel.CommandCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].intParam, 1);  // beep
    EXPECT_EQ(calls[1].intParam, 0);  // voice activation off
    EXPECT_EQ(calls[2].intParam, 1);  // insert mode
    EXPECT_TRUE(vle.InsertFlag);
    EXPECT_TRUE(vle.TakeIsInsert);

    kernel.ClearLog();
    SendAudioCommand("record");
    EXPECT_EQ(kernel.CommandCalls().back().intParam, 0);  // overwrite mode
    EXPECT_TRUE(vle.RecordFlag);

    Script(rsPlaying, 1000);
    SendAudioCommand("ff");
    EXPECT_EQ(kernel.CommandCalls().at(0).intParam, 10);
}

TEST_F(TransportTest, PlayAtTheEndReplaysTheLastSeconds) {
    struct { double len; double pos; const char* to; } cases[] = {
        {10, 9900, "7500"},  // 2.5 s before the end
        {2, 1990, "1"},      // shorter than 2.5 s: from position 1
    };
    for (auto& c : cases) {
        Script(rsStopped, c.pos, c.len);
        vle.PlayAgainMark = false;
        SendAudioCommand("play");
        auto calls = kernel.CommandCalls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_STREQ(calls[0].text, "0");
        EXPECT_STREQ(calls[1].text, c.to);
        EXPECT_TRUE(vle.PlayAgainMark);
        EXPECT_TRUE(display.playAlternate);
    }
    // With the replay flag set no play-again mark is set.
    Script(rsStopped, 9900);
    vle.PlayAgainMark = false;
    vle.ReplayFlag = true;
    SendAudioCommand("play");
    EXPECT_FALSE(vle.PlayAgainMark);
}

TEST_F(TransportTest, ArmedInsertEndsBeforeTheNextVerb) {
    Script(rsRecording, 4000);
    vle.InsertArmed = true;
    SendAudioCommand("bof");
    auto calls = kernel.CommandCalls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 259);
    EXPECT_EQ(calls[0].intParam, 1);
    EXPECT_FALSE(vle.InsertArmed);
    EXPECT_EQ(kernel.Commands(), "259 20 7");

    // A take that is no longer running is not ended again: the same command
    // would start a new insert take.
    Script(rsPaused, 4000);
    vle.InsertArmed = true;
    SendAudioCommand("bof");
    EXPECT_EQ(kernel.Commands(), "20 7");
    EXPECT_FALSE(vle.InsertArmed);
}

// The format of a new dictation over NetworkDrive x AudioQuality, as the
// kernel sees it at code 263 and again at the first record command.
TEST_F(TransportTest, FormatChoiceOfNew) {
    struct { const char* drive; int quality; int tag; double rate; } cases[] = {
        {"", 0, 49, 11025},        {"", 1, 1, 11025},          {"", 2, 1, 22050},
        {"D:\\Diktate", 0, 49, 11025}, {"D:\\Diktate", 1, 49, 11025}, {"D:\\Diktate", 2, 49, 11025},
        {"\\\\srv\\share", 2, 49, 11025},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " quality " + std::to_string(c.quality));
        WriteKey(ini::NetworkDrive, c.drive);
        vle.AudioQuality = c.quality;
        kernel.Reset();  // no file loaded: every call zeroes the record
        SendAudioCommand("new");
        SendAudioCommand("record");
        auto calls = kernel.CommandCalls();
        ASSERT_EQ(kernel.Commands(), "261 15 266 263 262 260 259");
        EXPECT_EQ(calls[3].formatTag, c.tag);
        EXPECT_EQ(calls[3].sampleRate, c.rate);
        EXPECT_EQ(calls[6].formatTag, c.tag);
        EXPECT_EQ(calls[6].sampleRate, c.rate);
    }
    // Another quality leaves the record as it is.
    WriteKey(ini::NetworkDrive, "");
    vle.AudioQuality = 7;
    kernel.Reset();
    vle.NewFormatTag = 0;
    vle.SoundInfo = SoundFileInfo{};
    vle.SoundInfo.FormatTag = 17;
    vle.SoundInfo.SampleRate = 8000;
    SendAudioCommand("new");
    auto calls = kernel.CommandCalls();
    EXPECT_EQ(calls[3].formatTag, 0);  // refreshed to zero by the earlier calls, not chosen here

    kernel.Reset();
    SendAudioCommand("newgsm");
    EXPECT_EQ(kernel.CommandCalls()[3].formatTag, 49);
}

TEST(Boost, Scaling) {
    struct { double in; double out; } cases[] = {
        {100, 31}, {0, -100}, {50, 3}, {40, -9}, {60, 8}, {-10, -122},
    };
    for (auto& c : cases) EXPECT_EQ(ScaleBoost(c.in), c.out) << c.in;
}

TEST_F(TransportTest, BoostGoesToTheKernelOnlyWhenSet) {
    Script(rsNoFileLoaded, 0);
    SendAudioCommand("new");
    EXPECT_EQ(kernel.Commands(), "261 15 266 263");
    struct { const char* setting; const char* sent; } cases[] = {{"100", "31"}, {"0", "-100"}, {"60", "8"}};
    for (auto& c : cases) {
        WriteKey(ini::Boost, c.setting);
        kernel.ClearLog();
        SendAudioCommand("open");
        auto calls = kernel.CommandCalls();
        EXPECT_EQ(kernel.Commands(), "261 15 13 1 263 10");
        EXPECT_STREQ(calls.back().text, c.sent);
    }
}

// The open could not add a take that a crash left (no room, or the
// dictation cannot be written): the dictation opens all the same, and one
// box in the user's language says why and that the take is kept. Any other
// answer of code 13 shows nothing.
TEST_F(TransportTest, TheOpenTellsATakeACrashLeftThatIsKept) {
    struct Case {
        int32_t answer;
        const char* english;
        const char* german;
    } cases[] = {
        {kc::DiskFull, "The disk is full.", "Der Datentr\xE4ger ist voll."},
        {kc::WriteFailed, "The dictation cannot be written.", "Das Diktat kann nicht geschrieben werden."},
        {0, nullptr, nullptr},
    };
    for (int language : {kLangEnglish, kLangGerman}) {
        LanguageFlag = language;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.answer) + " language " + std::to_string(language));
            files.errors.clear();
            Script(rsNoFileLoaded, 0);
            kernel.SetResult(kc::SetBackupFile, c.answer);
            EXPECT_EQ(SendAudioCommand("open"), c.answer);
            EXPECT_EQ(kernel.Commands(), "261 15 13 1 263");
            if (!c.english) {
                EXPECT_TRUE(files.errors.empty());
                continue;
            }
            ASSERT_EQ(files.errors.size(), 1u);
            const std::string& text = files.errors[0];
            const bool german = language == kLangGerman;
            EXPECT_EQ(text.find(german ? c.german : c.english), 0u) << text;
            EXPECT_NE(text.find(german ? "Absturz" : "crash"), std::string::npos) << text;
            EXPECT_NE(text.find(german ? "noch nicht" : "not be added to the dictation yet"), std::string::npos) << text;
            EXPECT_NE(text.find(german ? "bleibt erhalten" : "is kept"), std::string::npos) << text;
            EXPECT_NE(text.find(vle.CurrentSoundFile), std::string::npos) << text;
        }
    }
    kernel.SetResult(kc::SetBackupFile, 0);
    LanguageFlag = kLangEnglish;
}

TEST_F(TransportTest, CloseIsReportedToTheServerOnlyWhenItWorked) {
    UseServer();
    Script(rsPaused, 3000, 12.4);
    SendAudioCommand("close");
    ASSERT_EQ(serverLog.size(), 13u);
    EXPECT_EQ(serverLog[0], "FileName=" + folder + "\\VLPC001.wav");
    EXPECT_EQ(serverLog[4], "FileLength=12");
    EXPECT_EQ(serverLog[5], "FileNr=VLPC-3/10");
    EXPECT_EQ(serverLog[6], "FileClosed(" + folder + "\\VLPC001.wav)");
    EXPECT_EQ(serverLog[7], "FileName=");

    serverLog.clear();
    Script(rsPaused, 3000);
    SendAudioCommand("send");
    ASSERT_GE(serverLog.size(), 7u);
    EXPECT_EQ(serverLog[6], "SendMail(" + folder + "\\VLPC001.wav)");

    // The kernel failed the close: no report of a closed or mailed dictation.
    for (const char* verb : {"close", "send"}) {
        serverLog.clear();
        vle.CurrentSoundFile = folder + "\\VLPC001.wav";
        Script(rsPaused, 3000);
        kernel.SetResult(258, 255);
        EXPECT_EQ(SendAudioCommand(verb), 255);
        for (const std::string& l : serverLog) {
            EXPECT_EQ(l.find("FileClosed"), std::string::npos) << verb;
            EXPECT_EQ(l.find("SendMail"), std::string::npos) << verb;
        }
        kernel.SetResult(258, 0);
    }

    // Nothing open: nothing reported.
    serverLog.clear();
    vle.CurrentSoundFile.clear();
    SendAudioCommand("close");
    for (const std::string& l : serverLog) EXPECT_EQ(l.find("FileClosed"), std::string::npos);
}

// A close the kernel could not finish (no room or no write for the
// instruction part and markers) is told in one box that names the dictation
// and says they are kept; no other answer of the close shows one.
TEST_F(TransportTest, AFailedCloseIsToldInOneBox) {
    struct Case {
        int32_t result;
        int language;
        const char* why;   // the box starts so
        const char* kept;  // and says this
    } cases[] = {
        {kc::DiskFull, kLangEnglish, "The disk is full. The dictation could not be closed whole.",
         "Its instruction part and markers are kept beside it"},
        {kc::WriteFailed, kLangEnglish, "The dictation cannot be written. The dictation could not be closed whole.",
         "Its instruction part and markers are kept beside it"},
        // Umlauts reach the box as single bytes.
        {kc::DiskFull, kLangGerman, "Der Datentr\xE4ger ist voll. Das Diktat konnte nicht vollst\xE4ndig geschlossen",
         "Seine Verf\xFCgung und seine Marken bleiben daneben erhalten"},
        {kc::WriteFailed, kLangGerman, "Das Diktat kann nicht geschrieben werden. Das Diktat konnte nicht",
         "beim n\xE4" "chsten \xD6" "ffnen wieder darin"},
        {0, kLangEnglish, nullptr, nullptr},
        {255, kLangEnglish, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " language " + std::to_string(c.language));
        LanguageFlag = c.language;
        window.closeFails.clear();
        const std::string dictation = folder + "\\VLPC001.wav";
        vle.CurrentSoundFile = dictation;
        Script(rsPaused, 3000);
        kernel.SetResult(258, c.result);
        EXPECT_EQ(SendAudioCommand("close"), c.result);
        if (!c.why) {
            EXPECT_TRUE(window.closeFails.empty());
            continue;
        }
        ASSERT_EQ(window.closeFails.size(), 1u);
        const std::string& text = window.closeFails[0];
        EXPECT_EQ(text.find(c.why), 0u) << text;
        EXPECT_NE(text.find(c.kept), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n" + dictation), std::string::npos) << text;
        // The dictation is closed all the same: the keypad as after a close.
        EXPECT_EQ(display.LastCode(), 1);
    }
    kernel.SetResult(258, 0);
    LanguageFlag = kLangEnglish;
}

TEST_F(TransportTest, MissingKernelIsAResultNotACrash) {
    SetSoundKernelPath(folder + "\\no-such-kernel.dll");
    EXPECT_EQ(SendAudioCommand("record"), kKernelMissing);
    EXPECT_EQ(GetAudioState(), 0);
}

TEST_F(TransportTest, PositionsTravelInTheRegionalNumberFormat) {
    char old[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old, sizeof old);
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ","));
    Script(rsPaused, 0);
    SetAudioPosition(12.5);
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old);
    auto calls = kernel.CommandCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, 20);
    EXPECT_STREQ(calls[0].text, "0");
    EXPECT_EQ(calls[1].code, 7);
    EXPECT_STREQ(calls[1].text, "12,5");
}

TEST_F(TransportTest, LevelAndPositionTimers) {
    Script(rsRecording, 0);
    kernel.SetLevel(-25);
    tmrPegel_Timer();
    EXPECT_TRUE(display.levelShown);
    EXPECT_DOUBLE_EQ(display.levelFraction, 0.75);
    kernel.SetLevel(0);
    tmrPegel_Timer();
    EXPECT_FALSE(display.levelShown);

    // The rewind key's stop at the start: "pause" once the position is 0.
    Script(rsPlaying, 0);
    vle.StopAtStart = true;
    tmrPosCheck_Timer();
    EXPECT_EQ(display.positions, 1);
    EXPECT_EQ(kernel.Commands(), "3");
    EXPECT_FALSE(vle.StopAtStart);
    EXPECT_EQ(display.LastCode(), 2);
    // A rewind the kernel stopped at the start itself: nothing is played
    // from there, the keypad shows the beginning and the winding is over.
    Script(rsStopped, 0);
    vle.StopAtStart = true;
    vle.SpoolActive = true;
    tmrPosCheck_Timer();
    EXPECT_EQ(kernel.Commands(), "");
    EXPECT_EQ(display.LastCode(), 2);
    EXPECT_FALSE(vle.StopAtStart);
    EXPECT_FALSE(vle.SpoolActive);
    // Not yet at the start: the rewind goes on.
    Script(rsSeekBack, 1200);
    vle.StopAtStart = true;
    tmrPosCheck_Timer();
    EXPECT_EQ(kernel.Commands(), "");
    EXPECT_TRUE(vle.StopAtStart);
    vle.StopAtStart = false;

    Script(rsNoFileLoaded, 0);
    display.positions = 0;
    tmrPosCheck_Timer();
    EXPECT_EQ(display.positions, 0);
}

// A take the kernel stopped by itself (its file had no room or could not
// be written, or the microphone went away) is seen by the position timer:
// the keypad pauses, the display shows the real length, and the user is
// told once per stopped take, whatever the number of ticks.
TEST_F(TransportTest, PositionTimerTellsEachStoppedTakeOnce) {
    struct Case {
        int32_t state;
        const char* english;
        const char* german;
    } cases[] = {
        {rsDiskFull, "The disk is full.", "Der Datentr\xE4ger ist voll."},
        {rsWriteFailed, "The dictation cannot be written.", "Das Diktat kann nicht geschrieben werden."},
        {rsInputFailed, "The microphone stopped delivering sound.", "Das Mikrofon liefert keinen Ton mehr."},
    };
    for (int language : {kLangEnglish, kLangGerman}) {
        LanguageFlag = language;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.state) + " language " + std::to_string(language));
            window.takeStops.clear();
            vle.RecordKeyActive = true;
            vle.TakeActive = true;
            Script(rsRecording, 3000, 3.0);
            tmrPosCheck_Timer();
            EXPECT_TRUE(window.takeStops.empty());
            // The kernel stopped the take 7 s in; its record shows the length on disk.
            Script(c.state, 7000, 7.0);
            display.refreshes = display.positions = 0;
            for (int tick = 0; tick < 8; ++tick) tmrPosCheck_Timer();
            ASSERT_EQ(window.takeStops.size(), 1u);
            const std::string& text = window.takeStops[0];
            EXPECT_EQ(text.find(language == kLangGerman ? c.german : c.english), 0u) << text;
            EXPECT_NE(text.find(language == kLangGerman ? "Die Aufnahme wurde angehalten" : "The recording was stopped"),
                      std::string::npos) << text;
            EXPECT_NE(text.find(language == kLangGerman ? "bleibt erhalten" : "is kept"), std::string::npos) << text;
            EXPECT_NE(text.find(vle.CurrentSoundFile), std::string::npos) << text;
            // Paused at the end: nothing is sent, which could play or record.
            EXPECT_EQ(kernel.Commands(), "");
            EXPECT_EQ(display.LastCode(), 3);
            EXPECT_GE(display.refreshes, 1);  // the recording look ends
            EXPECT_GE(display.positions, 8);
            EXPECT_FALSE(vle.RecordKeyActive);
            // The next take that stops so is told again.
            Script(rsRecording, 7000, 7.0);
            tmrPosCheck_Timer();
            Script(c.state, 9000, 9.0);
            tmrPosCheck_Timer();
            tmrPosCheck_Timer();
            EXPECT_EQ(window.takeStops.size(), 2u);
        }
    }
    LanguageFlag = kLangEnglish;
}

// An insert take the kernel could not merge whole is dropped: the message
// says that the dictation stays as it was; one it merged is kept.
TEST_F(TransportTest, AStoppedInsertTakeSaysWhetherItWasKept) {
    struct Case {
        double lengthAfter;
        const char* says;
    } cases[] = {{6.0, "The inserted sound could not be kept; the dictation stays as it was before"},
                 {7.5, "What was recorded up to then is kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthAfter);
        window.takeStops.clear();
        Script(rsPaused, 1000, 6.0);
        tmrPosCheck_Timer();
        ASSERT_EQ(SendAudioCommand("recins"), 0);
        Script(rsRecording, 2000, 7.0);
        tmrPosCheck_Timer();
        Script(rsDiskFull, 1000, c.lengthAfter);
        tmrPosCheck_Timer();
        ASSERT_EQ(window.takeStops.size(), 1u);
        EXPECT_NE(window.takeStops[0].find(c.says), std::string::npos) << window.takeStops[0];
    }
}

// A take started anew between two ticks and stopped again is a new fault.
TEST_F(TransportTest, ATakeStartedAfterAFaultIsToldAgain) {
    Script(rsRecording, 3000, 3.0);
    tmrPosCheck_Timer();
    Script(rsDiskFull, 7000, 7.0);
    tmrPosCheck_Timer();
    tmrPosCheck_Timer();
    ASSERT_EQ(window.takeStops.size(), 1u);
    EXPECT_EQ(SendAudioCommand("record"), 0);
    // No tick saw the take run.
    tmrPosCheck_Timer();
    EXPECT_EQ(window.takeStops.size(), 2u);
}

// The kernel's commands let the thread's messages run while they wait; a
// position tick that falls due then shows no box from inside the command.
// The next tick after it does.
TEST_F(TransportTest, NoBoxFromInsideAKernelCommand) {
    Script(rsRecording, 3000, 3.0);
    tmrPosCheck_Timer();
    Script(rsInputFailed, 3000, 3.0);
    vltest::InsideCommand inside;
    bool ticked = false;
    inside.Post([&] {
        tmrPosCheck_Timer();
        ticked = true;
    });
    kernel.SetPumping(1);
    SetAudioPosition(1000);  // a command that waits
    kernel.SetPumping(0);
    EXPECT_TRUE(ticked) << "the tick did not run inside";
    EXPECT_TRUE(window.takeStops.empty());
    tmrPosCheck_Timer();
    EXPECT_EQ(window.takeStops.size(), 1u);
}

TEST_F(TransportTest, OneShotCommands) {
    struct { const char* tag; int vltest::RecordingWindow::*counter; } cases[] = {
        {"Space", &vltest::RecordingWindow::spaces}, {"term", &vltest::RecordingWindow::unloads}};
    for (auto& c : cases) {
        OneShot.Tag = c.tag;
        OneShot.SetEnabled(true);
        OneShot_Timer();
        EXPECT_FALSE(OneShot.Enabled());
        EXPECT_EQ(window.*c.counter, 1) << c.tag;
    }
    OneShot.Tag = "clear";
    OneShot_Timer();
    EXPECT_EQ(display.tips, 1);

    // "pause" keeps the interval for a later "play" with the replay flag.
    Script(rsPlaying, 3000);
    OneShot.Tag = "pause";
    OneShot.SetInterval(700);
    OneShot_Timer();
    EXPECT_EQ(kernel.Commands(), "3");
    EXPECT_EQ(vle.OneShotPending, 700);
    Script(rsPaused, 3000);
    vle.ReplayFlag = true;
    OneShot.Tag = "play";
    OneShot_Timer();
    EXPECT_EQ(kernel.Commands(), "3");
    EXPECT_EQ(OneShot.Tag, "pause");
    EXPECT_TRUE(OneShot.Enabled());
    OneShot.SetEnabled(false);
}

LRESULT CALLBACK TimerHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_TIMER && DispatchTimer(wp)) return 0;
    return DefWindowProcA(w, m, wp, lp);
}

// The window timers run through the window's timer messages.
TEST_F(TransportTest, TimersTickThroughTheWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TimerHostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VLTimerHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowA("VLTimerHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(host);
    AttachTimers(host);
    Script(rsRecording, 100);
    kernel.SetLevel(-40);
    OneShot.Tag = "clear";
    OneShot.SetInterval(30);
    OneShot.SetEnabled(true);
    tmrPegel.SetEnabled(true);
    DWORD start = GetTickCount();
    MSG m;
    while ((display.tips == 0 || !display.levelShown) && GetTickCount() - start < 20000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    EXPECT_EQ(display.tips, 1);
    EXPECT_FALSE(OneShot.Enabled());  // one shot only
    EXPECT_TRUE(display.levelShown);
    EXPECT_DOUBLE_EQ(display.levelFraction, 0.6);
    tmrPegel.SetEnabled(false);
    AttachTimers(nullptr);
    DestroyWindow(host);
}

TEST(KernelBinding, DefaultIsTheLibraryBesideTheProgram) {
    SetSoundKernelPath("");
    EXPECT_EQ(SoundKernelPath(), ProgramFolder() + "\\VLTSound.dll");
}

// The start command waits for the window's activation, but not forever.
TEST_F(TransportTest, StartupWaitEndsWithoutActivation) {
    vle.MainWindowActivated = false;
    StartupWaitMs = 300;
    OneShot.Tag = "Startup";
    OneShot_Timer();  // returns after the bounded wait
    EXPECT_EQ(window.newPresses, 1);  // no clip list: a new dictation
    EXPECT_EQ(clips.unloads, 1);
    EXPECT_TRUE(tmrPosCheck.Enabled());
    EXPECT_EQ(window.tracking, 1);
    tmrPosCheck.SetEnabled(false);

    // A file on the command line is opened and played.
    vle.MainWindowActivated = true;
    clsCommand::Instance().Wave(folder + "\\given.wav");
    Script(rsNoFileLoaded, 0);
    OneShot.Tag = "startup";
    OneShot_Timer();
    std::string sent = kernel.Commands();
    EXPECT_NE(sent.find("13 1 263"), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 1), "3") << sent;
    EXPECT_EQ(vle.CurrentSoundFile, folder + "\\given.wav");
    tmrPosCheck.SetEnabled(false);
}

}  // namespace
