// Incoming files and the drag-out with the fake kernel: what a drop copies
// into the dictation folder and opens, what it refuses, and what the drag of
// the current dictation offers and does at its end. Nothing in the
// dictation folder is ever replaced.
#include "recorder/vleDragDrop.h"

#include "recorder/ApiSupport.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/DropOnWindow.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleDictation.h"
#include "recorder/vleValues.h"
#include "recorder/testing/TestFolder.h"
#include "recorder/testing/WindowFixture.h"
#include "olehelper/testing/TestDataObject.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <fstream>
#include <map>

namespace {

using namespace vlpc;
using vltest::DropOnWindowTest;
using vltest::RecorderTest;

using vltest::ClearFolder;
void Touch(const std::string& path, const std::string& content) { vl::test::WriteText(path, content); }
std::string Slurp(const std::string& path) { return vl::test::ReadText(path); }

// What a drop offers, as the test sets it.
struct FakeDrop : IDropData {
    std::vector<UINT> formats;
    std::vector<std::string> files, virtualNames;
    std::map<std::string, std::string> virtualContents;  // name -> bytes
    std::string text;
    std::vector<std::string> saved;  // folder|name of each save
    bool HasFormat(UINT f) override {
        for (UINT g : formats)
            if (g == f) return true;
        return false;
    }
    long FileCount() override { return static_cast<long>(files.size()); }
    std::string FileName(long i) override { return files.at(static_cast<size_t>(i)); }
    long VirtualFileCount() override { return static_cast<long>(virtualNames.size()); }
    std::string VirtualFileName(long i) override { return virtualNames.at(static_cast<size_t>(i)); }
    bool SaveVirtualFile(long i, const std::string& folder, const std::string& name) override {
        saved.push_back(folder + "|" + name);
        std::string path = folder + "\\" + name;
        if (FileExists(path)) return false;  // the helper never replaces a file
        Touch(path, virtualContents[virtualNames.at(static_cast<size_t>(i))]);
        return true;
    }
    std::string Text() override { return text; }
};

struct RecordingHost : IDragDropHost {
    int covers = 0, nexts = 0, forgets = 0;
    HWND MainHandle() override { return nullptr; }
    void HideCover() override { ++covers; }
    void NextDictation() override { ++nexts; }
    void ForgetButtonState() override { ++forgets; }
};

class DragDropTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        dir = folder + "\\dict";
        outside = folder + "\\outside";
        for (const std::string& d : {dir, outside}) {
            CreateDirectoryA(d.c_str(), nullptr);
            ClearFolder(d);
        }
        WriteKey(ini::NetworkDrive, dir);
        OwnDragActive = false;
        DragOutRunning = false;
    }
    void TearDown() override {
        ClearFolder(dir);
        ClearFolder(outside);
        OwnDragActive = false;
        DragOutRunning = false;
        LanguageFlag = kLangEnglish;
        RecorderTest::TearDown();
    }
    FakeDrop FileDrop(const std::string& path) {
        FakeDrop d;
        d.formats = {CF_HDROP};
        d.files = {path};
        return d;
    }
    RecordingHost host;
    vleDragDrop drops{host};
    std::string dir, outside;
};

TEST_F(DragDropTest, IncomingCheckMovesMarkedFilesInWithoutReplacingAny) {
    // A marked file in a foreign folder moves in under the name from the marker on.
    Touch(outside + "\\Akte-osvle17.wav", "handed over");
    EXPECT_EQ(AcceptIncomingFile(outside + "\\Akte-osvle17.wav"), dir + "\\osvle17.wav");
    EXPECT_EQ(Slurp(dir + "\\osvle17.wav"), "handed over");
    EXPECT_FALSE(FileExists(outside + "\\Akte-osvle17.wav"));
    // The same name again: the dictation there stays, the new one takes the next free name.
    Touch(outside + "\\x-osvle17.wav", "second");
    EXPECT_EQ(AcceptIncomingFile(outside + "\\x-osvle17.wav"), dir + "\\osvle17_2.wav");
    EXPECT_EQ(Slurp(dir + "\\osvle17.wav"), "handed over");
    EXPECT_EQ(Slurp(dir + "\\osvle17_2.wav"), "second");
    // A marker in a folder's name marks no file: the file stays in its folder.
    for (const char* marked : {"\\osvle", "\\Akte-osvle9"}) {
        const std::string sub = outside + marked, memo = sub + "\\memo.wav";
        CreateDirectoryA(sub.c_str(), nullptr);
        Touch(memo, "in a marked folder");
        EXPECT_EQ(AcceptIncomingFile(memo), memo);
        EXPECT_EQ(Slurp(memo), "in a marked folder");
        EXPECT_FALSE(FileExists(dir + "\\memo.wav")) << marked;
        DeleteFileA(memo.c_str());
        RemoveDirectoryA(sub.c_str());
    }
    // A marked file in a marked folder: the name from the file's own marker on.
    CreateDirectoryA((outside + "\\osvle-in").c_str(), nullptr);
    Touch(outside + "\\osvle-in\\Brief-osvle4.wav", "both");
    EXPECT_EQ(AcceptIncomingFile(outside + "\\osvle-in\\Brief-osvle4.wav"), dir + "\\osvle4.wav");
    RemoveDirectoryA((outside + "\\osvle-in").c_str());
    // Unmarked WAV files stay where they are; the check is blind to case.
    EXPECT_EQ(AcceptIncomingFile(outside + "\\plain.WAV"), outside + "\\plain.WAV");
    EXPECT_TRUE(files.errors.empty());
}

TEST_F(DragDropTest, AnythingButWavIsRefusedWithTheWarning) {
    EXPECT_EQ(AcceptIncomingFile(outside + "\\song.mp3"), "");
    ASSERT_EQ(files.errors.size(), 1u);
    EXPECT_EQ(files.errors[0], "This file format is currently not supported.");
    LanguageFlag = kLangGerman;
    EXPECT_EQ(AcceptIncomingFile("C:\\x\\noext"), "");
    ASSERT_EQ(files.errors.size(), 2u);
    EXPECT_EQ(files.errors[1], "C:\\x\\noext - .\r\nDieses Format wird derzeit leider nicht unterstützt.");
}

TEST_F(DragDropTest, DragOverOffersCopyForKnownFormatsUnlessOurOwnDragRuns) {
    FakeDrop fileList;
    fileList.formats = {CF_HDROP};
    FakeDrop text;
    text.formats = {CF_TEXT};
    FakeDrop mail;
    mail.formats = {FileGroupDescriptorFormat()};
    FakeDrop other;
    other.formats = {CF_BITMAP};
    for (FakeDrop* d : {&fileList, &text, &mail}) {
        EXPECT_EQ(drops.DragOver(*d, DROPEFFECT_COPY | DROPEFFECT_MOVE), kDropCopy);
        EXPECT_EQ(drops.DragOver(*d, 0), kDropNone);
    }
    EXPECT_EQ(drops.DragOver(other, DROPEFFECT_COPY), kDropNone);
    OwnDragActive = true;
    EXPECT_EQ(drops.DragOver(fileList, DROPEFFECT_COPY), kDropNone);
    Touch(outside + "\\a.wav", "wav");
    FakeDrop own = FileDrop(outside + "\\a.wav");
    EXPECT_EQ(drops.DragDrop(own, DROPEFFECT_COPY), kDropNone);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_FALSE(FileExists(dir + "\\a.wav"));
}

// The drag source learns what was done: the recorder copies what it takes,
// so a source offering copy and move never hears "move" and keeps its file.
TEST_F(DragDropTest, ADropAnswersCopyWhenTakenAndNoneWhenRefusedOrIgnored) {
    Touch(outside + "\\Brief.wav", "wav");
    Touch(outside + "\\song.mp3", "ID3");
    Touch(outside + "\\Akte.dic", "doc");
    Touch(dir + "\\Text.wav", "wav");
    FakeDrop text;
    text.formats = {CF_TEXT};
    text.text = dir + "\\Text.wav";
    FakeDrop blank = text, nowhere = text, picture;
    blank.text = "  ";
    nowhere.text = outside + "\\missing.wav";
    picture.formats = {CF_BITMAP};
    FakeDrop mail;
    mail.formats = {FileGroupDescriptorFormat()};
    mail.virtualNames = {"Anhang.wav"};
    FakeDrop device = mail, noName = mail;
    device.virtualNames = {"CON"};
    noName.virtualNames.clear();
    struct {
        const char* what;
        FakeDrop drop;
        LONG answer;
    } cases[] = {
        {"a wav file", FileDrop(outside + "\\Brief.wav"), kDropCopy},
        {"a text document", FileDrop(outside + "\\Akte.dic"), kDropCopy},
        {"an mp3 file", FileDrop(outside + "\\song.mp3"), kDropNone},
        {"a file that is gone", FileDrop(outside + "\\gone.wav"), kDropNone},
        {"a path as text", text, kDropCopy},
        {"blank text", blank, kDropNone},
        {"text naming no file", nowhere, kDropNone},
        {"a mail attachment", mail, kDropCopy},
        {"an attachment that cannot be saved", device, kDropNone},
        {"no attachment", noName, kDropNone},
        {"a picture", picture, kDropNone},
    };
    for (auto& c : cases) {
        EXPECT_EQ(drops.DragDrop(c.drop, DROPEFFECT_COPY | DROPEFFECT_MOVE), c.answer) << c.what;
        EXPECT_EQ(drops.DragDrop(c.drop, DROPEFFECT_MOVE), kDropNone) << c.what;  // a move only: nothing taken
    }
    EXPECT_EQ(Slurp(outside + "\\Brief.wav"), "wav");  // the sources stay
    EXPECT_EQ(Slurp(outside + "\\song.mp3"), "ID3");
}

// A drop that arrives while a kernel command waits takes nothing and says
// so; the source keeps its file, and the same drop after the command opens.
TEST_F(DragDropTest, ADropWhileAKernelCommandWaitsTakesNothing) {
    Touch(outside + "\\Brief.wav", "wav");
    FakeDrop d = FileDrop(outside + "\\Brief.wav");
    LONG over = -1, answer = -1;
    vltest::InsideCommand inside;
    inside.Post([&] {
        over = drops.DragOver(d, DROPEFFECT_COPY);
        answer = drops.DragDrop(d, DROPEFFECT_COPY);
    });
    kernel.SetPumping(1);
    ForceAudioInt(nullptr, 512, 0, &vle.SoundInfo);  // any command that lets messages run
    kernel.SetPumping(0);
    EXPECT_EQ(over, kDropNone);
    EXPECT_EQ(answer, kDropNone);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_FALSE(FileExists(dir + "\\Brief.wav"));
    EXPECT_EQ(Slurp(outside + "\\Brief.wav"), "wav");

    EXPECT_EQ(drops.DragDrop(d, DROPEFFECT_COPY), kDropCopy);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Brief.wav");
}

TEST_F(DragDropTest, DroppedFilesAreCopiedInUnderAFreeNameAndOpened) {
    Touch(dir + "\\Brief.wav", "the dictation already there");
    Touch(outside + "\\Brief.wav", "dropped");
    FakeDrop d = FileDrop(outside + "\\Brief.wav");
    drops.DragDrop(d, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Brief_2.wav");
    EXPECT_EQ(Slurp(dir + "\\Brief.wav"), "the dictation already there");
    EXPECT_EQ(Slurp(dir + "\\Brief_2.wav"), "dropped");
    EXPECT_EQ(Slurp(outside + "\\Brief.wav"), "dropped");  // a copy: the source stays
    EXPECT_GE(host.covers, 1);

    // A file of the dictation folder itself opens as it is.
    FakeDrop inPlace = FileDrop(dir + "\\Brief.wav");
    drops.DragDrop(inPlace, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Brief.wav");
    EXPECT_FALSE(FileExists(dir + "\\Brief_3.wav"));

    // Of several files the first is taken.
    Touch(outside + "\\eins.wav", "1");
    Touch(outside + "\\zwei.wav", "2");
    FakeDrop two = FileDrop(outside + "\\eins.wav");
    two.files.push_back(outside + "\\zwei.wav");
    drops.DragDrop(two, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\eins.wav");
    EXPECT_FALSE(FileExists(dir + "\\zwei.wav"));
}

TEST_F(DragDropTest, ADroppedMp3IsRefusedAndLeavesNoDictationOpen) {
    Touch(dir + "\\open.wav", "open");
    OpenSoundFile(dir + "\\open.wav");
    Touch(outside + "\\song.mp3", "ID3");
    FakeDrop d = FileDrop(outside + "\\song.mp3");
    drops.DragDrop(d, DROPEFFECT_COPY);
    EXPECT_EQ(files.errors.size(), 1u);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_EQ(Slurp(dir + "\\open.wav"), "open");
}

TEST_F(DragDropTest, TextDocumentsOpenTheirDictation) {
    // A .dic whose .wav is in the dictation folder: the .wav opens.
    Touch(dir + "\\Akte.wav", "wav");
    Touch(outside + "\\Akte.dic", "doc");
    FakeDrop d = FileDrop(outside + "\\Akte.dic");
    drops.DragDrop(d, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Akte.wav");
    EXPECT_TRUE(FileExists(dir + "\\Akte.dic"));
    // Without one the open dictation closes and none opens.
    Touch(outside + "\\Ohne.txt", "doc");
    FakeDrop t = FileDrop(outside + "\\Ohne.txt");
    drops.DragDrop(t, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_TRUE(FileExists(dir + "\\Akte.wav"));
    EXPECT_TRUE(files.errors.empty());
}

TEST_F(DragDropTest, MailAttachmentsAreSavedUnderAFreeCleanName) {
    Touch(dir + "\\Anhang.wav", "older attachment");
    FakeDrop d;
    d.formats = {FileGroupDescriptorFormat(), CF_HDROP};
    d.virtualNames = {"erstes.wav", "Anhang.wav"};
    d.virtualContents = {{"erstes.wav", "1"}, {"Anhang.wav", "new attachment"}};
    EXPECT_EQ(drops.DragDrop(d, DROPEFFECT_COPY | DROPEFFECT_MOVE), kDropCopy);
    ASSERT_EQ(d.saved.size(), 1u);  // the last one only
    EXPECT_EQ(d.saved[0], dir + "|Anhang_2.wav");
    EXPECT_EQ(Slurp(dir + "\\Anhang.wav"), "older attachment");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Anhang_2.wav");

    // A name from the drag source cannot leave the folder nor hold a path.
    FakeDrop hostile;
    hostile.formats = {FileGroupDescriptorFormat()};
    hostile.virtualNames = {"..\\..\\Windows\\win.wav"};
    drops.DragDrop(hostile, DROPEFFECT_COPY);
    ASSERT_EQ(hostile.saved.size(), 1u);
    EXPECT_EQ(hostile.saved[0], dir + "|win.wav");
    FakeDrop device;
    device.formats = {FileGroupDescriptorFormat()};
    device.virtualNames = {"CON"};
    drops.DragDrop(device, DROPEFFECT_COPY);
    EXPECT_TRUE(device.saved.empty());
}

TEST_F(DragDropTest, TextDropsOpenThePathTheyName) {
    Touch(dir + "\\Text.wav", "wav");
    FakeDrop blank;
    blank.formats = {CF_TEXT};
    blank.text = "   ";
    drops.DragDrop(blank, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_EQ(kernel.Commands(), "");
    FakeDrop path;
    path.formats = {CF_TEXT};
    path.text = "  " + dir + "\\Text.wav \r\n";
    drops.DragDrop(path, DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Text.wav");
}

TEST_F(DragDropTest, AClientsLoadFileOpensTheFile) {
    Touch(outside + "\\Peer-osvle3.wav", "from the player");
    drops.VLSrv_LoadFile(" " + outside + "\\Peer-osvle3.wav ");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\osvle3.wav");
    drops.VLSrv_LoadFile(outside + "\\missing.wav");
    ASSERT_EQ(files.errors.size(), 1u);
    EXPECT_NE(files.errors[0].find("missing.wav"), std::string::npos);
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\osvle3.wav");
}

TEST_F(DragDropTest, DragOutOffersTheVideoWhenThereIsOneAndReopensAfterTheDrop) {
    const std::string wav = dir + "\\Memo.wav";
    Touch(wav, "RIFF");
    OpenSoundFile(wav);
    kernel.ClearLog();
    EXPECT_EQ(drops.DragOutFile(), wav);
    EXPECT_EQ(kernel.Commands(), "258");  // closed, so the file is complete
    EXPECT_EQ(drops.DragOutFile(), wav);
    EXPECT_EQ(kernel.Commands(), "258");  // once per drag
    OwnDragActive = true;
    drops.DragCompleted(DROPEFFECT_NONE);
    // The next drag of a dictation with a clip (and no picture) offers the clip.
    Touch(dir + "\\Memo.avi", "RIFF AVI");
    EXPECT_EQ(drops.DragOutFile(), dir + "\\Memo.avi");
    // The target took it: the dictation opens again.
    OwnDragActive = true;
    kernel.ClearLog();
    drops.DragCompleted(DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, wav);
    EXPECT_NE((" " + kernel.Commands() + " ").find(" 1 "), std::string::npos) << kernel.Commands();  // opened
    EXPECT_FALSE(OwnDragActive);
    EXPECT_FALSE(DragOutRunning);
    EXPECT_GE(host.forgets, 1);
    EXPECT_EQ(host.nexts, 0);
}

// A dictation with its picture goes out as a clip made now; when that clip
// cannot be made, an older clip of its name does not go in its place.
TEST_F(DragDropTest, DragOutNeverOffersAnOlderClipWhenTheClipCannotBeMade) {
    const std::string wav = dir + "\\Bild.wav";
    Touch(wav, "RIFF");
    Touch(dir + "\\Bild.bmp", "damaged picture");
    Touch(dir + "\\Bild.avi", "an older clip");
    OpenSoundFile(wav);
    EXPECT_EQ(drops.DragOutFile(), wav);
    EXPECT_EQ(Slurp(dir + "\\Bild.avi"), "an older clip");
    OwnDragActive = true;
    drops.DragCompleted(DROPEFFECT_COPY);
    EXPECT_EQ(vle.CurrentSoundFile, wav);
}

TEST_F(DragDropTest, ADictationThatVanishedDuringTheDragMovesToTheNext) {
    // Gone meanwhile (cancelled drag), or moved away by the target.
    const std::string wav = dir + "\\Weg.wav";
    int expectedNexts = 0;
    for (DWORD effect : {DROPEFFECT_NONE, DROPEFFECT_MOVE}) {
        Touch(wav, "RIFF");
        OpenSoundFile(wav);
        drops.DragOutFile();
        DeleteFileA(wav.c_str());
        OwnDragActive = true;
        drops.DragCompleted(static_cast<LONG>(effect));
        EXPECT_EQ(vle.CurrentSoundFile, "") << effect;
        EXPECT_EQ(host.nexts, ++expectedNexts) << effect;
    }
}

// Another program's drag over the real main window: the OLE helper
// (OleGlue32's class object, registered for this process only) is the
// window's drop target, and the drag's calls reach the target that OLE keeps
// for the window, as the system's drag loop makes them.
// The recorder copies what it takes and never moves it: it answers copy
// only to a source that offers copy. A source that allows only a move (the
// file would be gone from where it was) gets none, and its drop takes
// nothing.
TEST_F(DropOnWindowTest, ADragThatOffersOnlyAMoveIsRefused) {
    const std::string source = outside + "\\Brief.wav";
    Touch(source, "RIFF dictation");
    olehelper::testing::TestDataObject* files = olehelper::testing::TestDataObject::Create();
    files->SetDropFiles({source});
    olehelper::testing::TestDataObject* text = olehelper::testing::TestDataObject::Create();
    text->SetText(source);
    for (IDataObject* data : {static_cast<IDataObject*>(files), static_cast<IDataObject*>(text)}) {
        struct {
            DWORD offered, answer;
        } cases[] = {
            {DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
            {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK | DROPEFFECT_SCROLL, DROPEFFECT_COPY},
            {DROPEFFECT_COPY, DROPEFFECT_COPY},
            {DROPEFFECT_MOVE, DROPEFFECT_NONE},
            {DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_NONE},
            {DROPEFFECT_LINK, DROPEFFECT_NONE},
            {DROPEFFECT_NONE, DROPEFFECT_NONE},
        };
        for (auto& c : cases) {
            EXPECT_EQ(Enter(data, c.offered), c.answer) << std::hex << c.offered;
            target->DragLeave();
        }
    }
    // Dropped with a move allowed only: nothing is copied in, nothing opened.
    for (IDataObject* data : {static_cast<IDataObject*>(files), static_cast<IDataObject*>(text)}) {
        EXPECT_EQ(Drop(data, DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(vle.CurrentSoundFile, "");
        EXPECT_FALSE(FileExists(dir + "\\Brief.wav"));
    }
    // With copy offered the file is copied in and opened; the source keeps it.
    EXPECT_EQ(Drop(files, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Brief.wav");
    EXPECT_EQ(Slurp(source), "RIFF dictation");
    files->Release();
    text->Release();
}

// What comes in onto a dictation folder whose disk is nearly full (a small
// disk of the test's own): a 99 KB dictation with 12 KB free. Nothing cut
// is left in the folder, the source keeps its file, and one box says what
// could not be saved and why.
class DropOntoFullDiskTest : public DropOnWindowTest {
protected:
    void SetUp() override {
        DropOnWindowTest::SetUp();
        disk = std::make_unique<vl::test::TestDisk>(folder + "\\small", 128);
        ASSERT_TRUE(disk->Mounted()) << disk->Error();
        full = folder + "\\small\\dict";
        ASSERT_TRUE(CreateDirectoryA(full.c_str(), nullptr));
        WriteKey(ini::NetworkDrive, full);
        ASSERT_TRUE(vl::test::FillDisk(folder + "\\small\\filler.bin", 12 * 1024));
        dictation = vl::test::PcmWave(vl::test::ByteSeries(99224, [](size_t i) { return uint8_t(i * 13); }));
        ASSERT_EQ(dictation.size(), 99268u);
    }
    void TearDown() override {
        ClearFolder(full);
        DropOnWindowTest::TearDown();
        disk.reset();
    }
    // Nothing in the dictation folder: no copy, cut or whole, and no work file.
    int FilesInFolder() { return vl::test::CountFiles(full + "\\*") - 2; }

    std::unique_ptr<vl::test::TestDisk> disk;
    std::string full;
    vl::test::Bytes dictation;
};

TEST_F(DropOntoFullDiskTest, ADroppedFileThatDoesNotFitLeavesNothingAndOneBoxSaysWhy) {
    const std::string source = outside + "\\big.wav";
    vl::test::WriteAll(source, dictation);
    olehelper::testing::TestDataObject* files = olehelper::testing::TestDataObject::Create();
    files->SetDropFiles({source});
    vl::test::TMessageBoxCatcher boxes;
    EXPECT_EQ(Drop(files, DROPEFFECT_COPY | DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_NONE));
    files->Release();
    EXPECT_EQ(FilesInFolder(), 0);
    EXPECT_EQ(vl::test::ReadAll(source), dictation);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Text().find(source), std::string::npos) << boxes.Text();
    EXPECT_NE(boxes.Text().find("not enough room"), std::string::npos) << boxes.Text();
}

// A file handed over with the marker moves in from another disk: as a copy
// that lands whole or not at all, the file staying where it was meanwhile.
TEST_F(DropOntoFullDiskTest, AMarkedFileThatDoesNotFitStaysWhereItWas) {
    const std::string source = outside + "\\Akte-osvle5.wav";
    vl::test::WriteAll(source, dictation);
    vl::test::TMessageBoxCatcher boxes;
    EXPECT_EQ(AcceptIncomingFile(source), source);
    EXPECT_EQ(FilesInFolder(), 0);
    EXPECT_EQ(vl::test::ReadAll(source), dictation);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Text().find("could not be moved"), std::string::npos) << boxes.Text();
    EXPECT_NE(boxes.Text().find("not enough room"), std::string::npos) << boxes.Text();
    // The same in German, its umlauts single bytes.
    LanguageFlag = kLangGerman;
    EXPECT_EQ(AcceptIncomingFile(source), source);
    LanguageFlag = kLangEnglish;
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_NE(boxes.Texts()[1].find("konnte nicht in den Diktatordner verschoben werden"), std::string::npos)
        << boxes.Texts()[1];
    EXPECT_NE(boxes.Texts()[1].find("Auf dem Datentr\xE4ger"), std::string::npos) << boxes.Texts()[1];
    EXPECT_EQ(FilesInFolder(), 0);

    // With room it moves in whole and is gone from where it was.
    disk.reset();
    ASSERT_TRUE(CreateDirectoryA(full.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    EXPECT_EQ(AcceptIncomingFile(source), full + "\\osvle5.wav");
    EXPECT_EQ(vl::test::ReadAll(full + "\\osvle5.wav"), dictation);
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

// A mail attachment dropped: the helper keeps nothing it could not write
// whole, and the user hears of it.
TEST_F(DropOntoFullDiskTest, AnAttachmentThatDoesNotFitIsToldAndLeavesNothing) {
    olehelper::testing::TestDataObject* mail = olehelper::testing::TestDataObject::Create();
    const std::string bytes(dictation.begin(), dictation.end());
    mail->SetVirtualFiles({{"Anhang.wav", bytes}});
    vl::test::TMessageBoxCatcher boxes;
    EXPECT_EQ(Drop(mail, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));
    mail->Release();
    EXPECT_EQ(FilesInFolder(), 0);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Text().find("Anhang.wav"), std::string::npos) << boxes.Text();
    EXPECT_NE(boxes.Text().find(full), std::string::npos) << boxes.Text();
    // Why, in the drop helper's words.
    EXPECT_NE(boxes.Text().find("nicht vollst\xE4ndig geschrieben"), std::string::npos) << boxes.Text();
}

}  // namespace
