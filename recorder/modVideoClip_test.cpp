// The video clip of a dictation, made by the real VLTVideo.dll: which paths
// it uses, when it is made, and the send key mailing the clip. The clips are
// read back through AVIFile here; tools of their own read them again in the
// check beside this test (videoclip_check.sh).
#include "recorder/modVideoClip.h"

#include "mediautil/video/BmpFormat.h"
#include "recorder/ApiSupport.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleDictation.h"
#include "recorder/vleDragDrop.h"
#include "recorder/vleKeypad.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <vfw.h>

#include <cmath>

namespace {

using vl::test::Exists;

void WritePicture(const std::string& path, int w, int h) {
    std::vector<uint8_t> rows(size_t(vl::bmp::RowBytes(w, 24)) * h);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 13 % 256);
    vl::test::WriteAll(path, vl::bmp::MakeBmp24(w, h, rows.data()));
}

// seconds of a tone, 16-bit mono PCM at 8000 Hz.
void WriteSound(const std::string& path, int seconds) {
    vl::test::WriteAll(path, vl::test::PcmWave(vl::test::Samples16(size_t(8000) * seconds, [](size_t i) {
                                                   return int16_t(8000 * std::sin(double(i) * 0.05));
                                               }),
                                               8000));
}

struct ClipFacts {
    bool opened = false;
    LONG width = 0, height = 0;
    LONG videoFrames = 0;
    double audioSeconds = 0;
};

ClipFacts ReadClip(const std::string& path) {
    ClipFacts f;
    AVIFileInit();
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == 0) {
        f.opened = true;
        PAVISTREAM video = nullptr, audio = nullptr;
        if (AVIFileGetStream(file, &video, streamtypeVIDEO, 0) == 0) {
            AVISTREAMINFOA info{};
            AVIStreamInfoA(video, &info, sizeof info);
            f.videoFrames = LONG(info.dwLength);
            f.width = info.rcFrame.right - info.rcFrame.left;
            f.height = info.rcFrame.bottom - info.rcFrame.top;
            AVIStreamRelease(video);
        }
        if (AVIFileGetStream(file, &audio, streamtypeAUDIO, 0) == 0) {
            AVISTREAMINFOA info{};
            AVIStreamInfoA(audio, &info, sizeof info);
            f.audioSeconds = double(info.dwLength) * info.dwScale / info.dwRate;
            AVIStreamRelease(audio);
        }
        AVIFileRelease(file);
    }
    AVIFileExit();
    return f;
}

TEST(VideoClipPaths, TheClipAndPictureAreTheDictationsSideFiles) {
    struct Case {
        const char* sound;
        const char* avi;
        const char* bmp;
    } cases[] = {
        {"C:\\Dict\\Memo.wav", "C:\\Dict\\Memo.avi", "C:\\Dict\\Memo.bmp"},
        {"C:\\Dict\\MEMO.WAV", "C:\\Dict\\MEMO.avi", "C:\\Dict\\MEMO.bmp"},
        // A folder whose name holds ".wav" stays the folder of the clip.
        {"C:\\old.wav\\memo.wav", "C:\\old.wav\\memo.avi", "C:\\old.wav\\memo.bmp"},
        {"C:\\a.wav.b\\x.wav", "C:\\a.wav.b\\x.avi", "C:\\a.wav.b\\x.bmp"},
    };
    for (const Case& c : cases) {
        vlpc::VideoClipPaths p = vlpc::VideoClipPathsFor(c.sound);
        EXPECT_EQ(p.avi, c.avi) << c.sound;
        EXPECT_EQ(p.bmp, c.bmp) << c.sound;
    }
}

class VideoClip : public vltest::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // Work files of the library land in the test's own folder.
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
        for (const char* n : {"memo.wav", "memo.bmp", "memo.avi"}) DeleteFileA(vl::test::Here(n).c_str());
        sound = vl::test::Here("memo.wav");
    }
    std::string sound;
};

TEST_F(VideoClip, ARecordingWithItsPictureBecomesAClipOfThePicturesSize) {
    WriteSound(sound, 3);
    WritePicture(vl::test::Here("memo.bmp"), 640, 480);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(vlpc::MeasureBitmapFile(vl::test::Here("memo.bmp"), w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    std::string path = sound;
    ASSERT_TRUE(vlpc::MakeVideoClip(path));
    ClipFacts c = ReadClip(vl::test::Here("memo.avi"));
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.height, 480);
    EXPECT_EQ(c.videoFrames, 1);  // one picture shown for 5 s
    EXPECT_DOUBLE_EQ(c.audioSeconds, 3.0);
    EXPECT_EQ(vlpc::PictureNames(), (std::vector<std::string>{vl::test::Here("memo.bmp")}));
    vlpc::ResetPictureLists();
    EXPECT_EQ(vlpc::PictureNames(), (std::vector<std::string>{""}));
}

struct QuietDragHost : vlpc::IDragDropHost {
    HWND MainHandle() override { return nullptr; }
    void HideCover() override {}
    void NextDictation() override {}
    void ForgetButtonState() override {}
};

// Dragged out, a dictation with its picture goes as a clip made when the
// target asks for the data.
TEST_F(VideoClip, DragOutMakesTheClipOfADictationWithAPicture) {
    WriteSound(sound, 2);
    WritePicture(vl::test::Here("memo.bmp"), 64, 48);
    vlpc::OpenSoundFile(sound);
    QuietDragHost host;
    vlpc::vleDragDrop drops(host);
    EXPECT_EQ(drops.DragOutFile(), vl::test::Here("memo.avi"));
    ClipFacts c = ReadClip(vl::test::Here("memo.avi"));
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(c.width, 64);
    EXPECT_DOUBLE_EQ(c.audioSeconds, 2.0);
}

TEST_F(VideoClip, NoClipWithoutTheSoundOrThePicture) {
    std::string path = sound;
    WritePicture(vl::test::Here("memo.bmp"), 32, 32);
    EXPECT_FALSE(vlpc::MakeVideoClip(path)) << "no sound file";
    DeleteFileA(vl::test::Here("memo.bmp").c_str());
    WriteSound(sound, 1);
    EXPECT_FALSE(vlpc::MakeVideoClip(path)) << "no picture";
    std::string blank = "   ";
    EXPECT_FALSE(vlpc::MakeVideoClip(blank));
    EXPECT_FALSE(Exists(vl::test::Here("memo.avi")));
    // A picture file that is no picture: the library refuses it.
    vl::test::WriteText(vl::test::Here("memo.bmp"), "not a picture");
    EXPECT_FALSE(vlpc::MakeVideoClip(path));
    EXPECT_FALSE(Exists(vl::test::Here("memo.avi")));
}

// The send key with a current dictation: closed, made into a clip, mailed.
struct MailHost : vlpc::IKeypadHost {
    std::vector<std::string> mailed;
    void SendByMail(const std::string& attachment) override { mailed.push_back(attachment); }
};

TEST_F(VideoClip, SendMailsTheClipWhenTheDictationHasAPicture) {
    MailHost host;
    vlpc::vleKeypad keypad(host);
    WriteSound(sound, 2);
    vlpc::vle.CurrentSoundFile = sound;
    keypad.btnAud_Click(vlpc::pad::Send);
    EXPECT_EQ(host.mailed, (std::vector<std::string>{sound})) << "no picture: the sound file goes";
    EXPECT_FALSE(Exists(vl::test::Here("memo.avi")));

    WritePicture(vl::test::Here("memo.bmp"), 320, 240);
    vlpc::vle.CurrentSoundFile = sound;
    keypad.btnAud_Click(vlpc::pad::Send);
    ASSERT_EQ(host.mailed.size(), 2u);
    EXPECT_EQ(host.mailed[1], vl::test::Here("memo.avi"));
    ClipFacts c = ReadClip(host.mailed[1]);
    EXPECT_EQ(c.width, 320);
    EXPECT_DOUBLE_EQ(c.audioSeconds, 2.0);
    EXPECT_EQ(vlpc::vle.CurrentSoundFile, sound) << "the dictation is opened again";

    // A clip that cannot be made now never lets an older one go out.
    vl::test::WriteText(vl::test::Here("memo.bmp"), "damaged picture");
    vlpc::vle.CurrentSoundFile = sound;
    keypad.btnAud_Click(vlpc::pad::Send);
    ASSERT_EQ(host.mailed.size(), 3u);
    EXPECT_EQ(host.mailed[2], sound);

    // For the outside check: the clip of a 2 s recording, kept under a name of its own.
    WritePicture(vl::test::Here("memo.bmp"), 320, 240);
    std::string path = sound;
    ASSERT_TRUE(vlpc::MakeVideoClip(path));
    CopyFileA(sound.c_str(), vl::test::Here("checked.wav").c_str(), FALSE);
    CopyFileA(vl::test::Here("memo.avi").c_str(), vl::test::Here("checked.avi").c_str(), FALSE);
}

// A dictation with its picture on a disk too full for its clip (a small disk
// of the test's own): the send key mails the sound file, no clip and no
// work file is left, and one box says why the picture is not with it.
TEST_F(VideoClip, AClipThatCannotBeMadeIsToldAndTheSoundGoesOn) {
    vl::test::TestDisk disk(folder + "\\small", 128);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string wav = folder + "\\small\\memo.wav";
    WriteSound(wav, 3);
    WritePicture(folder + "\\small\\memo.bmp", 64, 48);
    ASSERT_TRUE(vl::test::FillDisk(folder + "\\small\\filler.bin", 8192));
    MailHost host;
    vlpc::vleKeypad keypad(host);
    vlpc::vle.CurrentSoundFile = wav;
    keypad.btnAud_Click(vlpc::pad::Send);
    EXPECT_EQ(host.mailed, std::vector<std::string>{wav});
    EXPECT_FALSE(Exists(folder + "\\small\\memo.avi"));
    EXPECT_EQ(vl::test::CountFiles(folder + "\\small\\*.tmp"), 0);
    ASSERT_EQ(files.errors.size(), 1u);
    EXPECT_NE(files.errors[0].find("video clip \"" + folder + "\\small\\memo.avi\" could not be made"),
              std::string::npos)
        << files.errors[0];
    EXPECT_NE(files.errors[0].find("without its picture: \"" + wav + "\""), std::string::npos) << files.errors[0];
    vlpc::vle.CurrentSoundFile.clear();
}

}  // namespace
