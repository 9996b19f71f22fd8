// Drops while a verb waits: the delete question or the name edit is open,
// or the deferred start waits for the window, and another program drops a
// file on the window. The drop would open its file inside the verb; it is
// refused, and the verb ends as the user asked.
//
// These run in a program of their own. Under Wine 8, a message box that
// a later test of the same process shows after the delete question was
// answered can stop waking for any message, posted or input, whichever
// recorder code runs the drop.
#include "recorder/modHelper.h"
#include "recorder/modKernel.h"
#include "recorder/testing/DropOnWindow.h"
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/TestDropSource.h"
#include "recorder/vleDictation.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleTimers.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"
#include "recorder/vleWindow.h"
#include "olehelper/testing/TestDataObject.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>
#include <ole2.h>

namespace {

using namespace vlpc;

void Touch(const std::string& path, const std::string& content) { vl::test::WriteText(path, content); }
std::string Slurp(const std::string& path) { return vl::test::ReadText(path); }

class DropDuringVerbTest : public vltest::DropOnWindowTest {
protected:
    // The dictation name, a file of the dictation folder, opened.
    std::string OpenInFolder(const std::string& name) {
        const std::string path = dir + "\\" + name + ".wav";
        Touch(path, "RIFF " + name);
        OpenSoundFile(path);
        kernel.ClearLog();
        return path;
    }
    // A file of another program, outside the dictation folder, and what
    // its drag offers: the file's name.
    olehelper::testing::TestDataObject* Offered(const std::string& name, const std::string& content) {
        const std::string path = outside + "\\" + name;
        Touch(path, content);
        olehelper::testing::TestDataObject* files = olehelper::testing::TestDataObject::Create();
        files->SetDropFiles({path});
        return files;
    }
};

// Another program drags Beta.wav onto the window while the delete question
// about Alpha is open (the window disabled under the box). The drop is
// refused - it would open Beta inside the delete, and Yes would delete Beta
// with its side files - the source keeps its file, and Yes deletes Alpha.
TEST_F(DropDuringVerbTest, ADropWhileTheDeleteQuestionIsOpenIsRefusedAndYesDeletesTheAskedDictation) {
    const std::string alpha = OpenInFolder("Alpha");
    Touch(dir + "\\Alpha.bmp", "BM picture");
    olehelper::testing::TestDataObject* files = Offered("Beta.wav", "RIFF beta");
    const std::string beta = outside + "\\Beta.wav";
    vltest::TestDropSource source;  // drops at once
    DWORD effect = 0xFF;
    HRESULT dragged = E_FAIL;
    bool asked = false;
    vltest::InsideCommand inside;  // its step runs in the question's loop
    inside.Post([&] {
        POINT p{0, 0};
        ClientToScreen(window->Control(ctl::lblPos), &p);
        SetCursorPos(p.x + 10, p.y + 10);
        dragged = DoDragDrop(files, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        HWND box = FindWindowA("#32770", "Delete Sound Clip");
        asked = box != nullptr;
        if (box) PostMessageA(box, WM_COMMAND, IDYES, 0);
    });
    Click(pad::Delete);
    ASSERT_TRUE(asked) << "no delete question";
    EXPECT_TRUE(SUCCEEDED(dragged));
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "the drop was taken inside the delete";
    EXPECT_FALSE(FileExists(dir + "\\Beta.wav")) << "the dropped file was copied in";
    EXPECT_EQ(Slurp(beta), "RIFF beta");
    EXPECT_FALSE(FileExists(alpha)) << "Yes did not delete the dictation asked about";
    EXPECT_FALSE(FileExists(dir + "\\Alpha.bmp"));
    files->Release();
}

// While the name of the dictation is typed, input runs at once (it types
// or ends the name); a file dropped then, by the shell or by OLE, would be
// opened under the name field and given the typed name. It is refused: the
// dictation stays, nothing is copied in, the shell's list is released.
TEST_F(DropDuringVerbTest, FilesDroppedWhileTheNameIsTypedAreRefused) {
    olehelper::testing::TestDataObject* files = Offered("Dropped.wav", "RIFF dropped");
    const std::string dropped = outside + "\\Dropped.wav";
    for (bool shell : {true, false}) {
        SCOPED_TRACE(shell ? "WM_DROPFILES" : "OLE drop");
        const std::string memo = OpenInFolder("Memo");
        HGLOBAL list = vltest::DropList({dropped});
        DWORD answer = 0xFF;
        vltest::InsideCommand inside;  // its steps run in the name edit's loop
        inside.Post([&] {
            if (shell)
                SendMessageA(window->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0);
            else
                answer = Drop(files, DROPEFFECT_COPY | DROPEFFECT_MOVE);
            // Escape ends the edit with the name as it was.
            SendMessageA(window->Control(ctl::txtPOName), WM_CHAR, 27, 0);
        });
        Click(pad::Rename);
        Pump(100);
        EXPECT_FALSE(vle.NameEditing);
        EXPECT_EQ(vle.CurrentSoundFile, memo);
        EXPECT_FALSE(FileExists(dir + "\\Dropped.wav")) << "the dropped file was copied in";
        EXPECT_TRUE(FileExists(memo));
        if (shell)
            EXPECT_EQ(GlobalSize(list), 0u) << "the shell's file list was never released";
        else
            EXPECT_EQ(answer, static_cast<DWORD>(DROPEFFECT_NONE));
        CloseDictation(false);
    }
    files->Release();
}

// The deferred start waits for the window to be activated, then opens its
// dictation. A file dropped during that wait is refused: it would be opened
// inside the start, and the start would then open its own over it.
TEST_F(DropDuringVerbTest, AFileDroppedWhileTheStartWaitsIsRefused) {
    olehelper::testing::TestDataObject* files = Offered("Dropped.wav", "RIFF dropped");
    const std::string dropped = outside + "\\Dropped.wav";
    const unsigned wait = StartupWaitMs;
    StartupWaitMs = 15000;  // the step ends the wait, not this
    vle.MainWindowActivated = false;
    OneShot.Tag = "Startup";
    DWORD answer = 0xFF;
    bool waited = false;
    vltest::InsideCommand inside;  // its step runs in the start's wait
    inside.Post([&] {
        waited = !vle.MainWindowActivated;
        answer = Drop(files, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        vle.MainWindowActivated = true;
    });
    SendMessageA(window->Handle(), WM_TIMER, OneShot.Id(), 0);
    StartupWaitMs = wait;
    ASSERT_TRUE(waited) << "the step did not run in the start's wait";
    EXPECT_EQ(answer, static_cast<DWORD>(DROPEFFECT_NONE)) << "the drop was taken inside the start";
    EXPECT_FALSE(FileExists(dir + "\\Dropped.wav")) << "the dropped file was copied in";
    EXPECT_EQ(vle.CurrentSoundFile.find("Dropped"), std::string::npos) << vle.CurrentSoundFile;
    EXPECT_EQ(Slurp(dropped), "RIFF dropped");
    files->Release();
}

}  // namespace
