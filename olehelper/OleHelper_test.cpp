// OleHelper under real OLE: a real window registered as drop target, the drop
// target driven as the system drives it, the events received by a sink of the
// test and the readers called from inside the handlers.
#include "olehelper/COleHelper.h"
#include "olehelper/OleGlue32Ifaces.h"
#include "olehelper/testing/ErrorInfo.h"
#include "olehelper/testing/EventSink.h"
#include "olehelper/testing/OleTestWindow.h"
#include "olehelper/testing/TestDataObject.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"

#include <gtest/gtest.h>

#include <olectl.h>

#include <algorithm>
#include <string>

using namespace olehelper;
using namespace olehelper::testing;
using vl::test::FreshFolder;
using vl::test::Here;
using vl::test::ReadText;

namespace {

std::string Ansi(BSTR text) { return BstrToAnsi(text); }

// Returns 0 when the file cannot be read, which never equals a real expected time.
uint64_t LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  return uint64_t(a.ftLastWriteTime.dwHighDateTime) << 32 | a.ftLastWriteTime.dwLowDateTime;
}

const uint64_t kAttachmentTime = 0x01D5A1B2C3D4E5F0ull;  // a time in 2019
// Differs from kAttachmentTime, so the tests can tell whether the stream or the descriptor set a
// file's time.
const uint64_t kStreamTime = 0x01D00000ABCD0000ull;

class OleHelperTest : public ::testing::Test {
 protected:
  // Order matters: OLE first, then the window, then the helper registered on it, then the sink
  // that must exist before any drag event fires.
  void SetUp() override {
    ASSERT_TRUE(ole_.ok());
    ASSERT_NE(window_.Handle(), nullptr);
    ASSERT_EQ(COleHelper::CreateInstance(IID_IOleHelper, reinterpret_cast<void**>(&helper_)), S_OK);
    // The drop target is reached through the implementation class, since IOleHelper does not
    // expose it.
    object_ = static_cast<COleHelper*>(helper_);
    VARIANT_BOOL done = 0;
    ASSERT_EQ(helper_->RegisterDragDrop(window_.HandleValue(), &done), S_OK);
    ASSERT_EQ(done, 1);
    sink_ = EventSink::Create();
    ASSERT_EQ(sink_->Connect(helper_), S_OK);
    data_ = TestDataObject::Create();
  }
  void TearDown() override {
    if (sink_) {
      sink_->Disconnect();
      sink_->Release();
    }
    if (helper_) helper_->Release();
    if (data_) data_->Release();
  }
  // Tests call the registered drop target directly, as OLE would during a real drag.
  IDropTarget* Target() { return object_->DropTarget(); }
  // A drag with the left button that enters the window and drops there, a
  // copy offered.
  void DragAndDrop(IDataObject* data) {
    // Screen point 110,220 lies 10,20 inside the window placed at 100,200. Each call adds two
    // events to the sink: enter, then drop.
    DWORD effect = DROPEFFECT_COPY;
    Target()->DragEnter(data, MK_LBUTTON, POINTL{110, 220}, &effect);
    Target()->Drop(data, MK_LBUTTON, POINTL{110, 220}, &effect);
  }
  // The name one of the name readers gives for index, as text.
  std::string NameOf(HRESULT (STDMETHODCALLTYPE IOleHelper::*reader)(LONG, BSTR*), LONG index) {
    BSTR name = nullptr;
    (helper_->*reader)(index, &name);
    std::string text = Ansi(name);
    SysFreeString(name);
    return text;
  }

  OleSession ole_;
  // The first two numbers are the window's screen position; event coordinates are taken relative
  // to it.
  OleTestWindow window_{100, 200, 320, 240};
  IOleHelper* helper_ = nullptr;
  COleHelper* object_ = nullptr;
  EventSink* sink_ = nullptr;
  TestDataObject* data_ = nullptr;
};

// Traced: control plus right button gives button 2 and shift 2 at 10,20. Shift plus 0x20 plus left
// gives 1 and 5. A drop at 400,300 lands at 300,100, which is not clipped to the window.
TEST_F(OleHelperTest, DragEventsCarryButtonsShiftKeysWindowPointAndState) {
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(Target()->DragEnter(data_, MK_CONTROL | MK_RBUTTON, POINTL{110, 220}, &effect), S_OK);
  ASSERT_EQ(Target()->DragOver(MK_SHIFT | 0x20 | MK_LBUTTON, POINTL{90, 150}, &effect), S_OK);
  ASSERT_EQ(Target()->Drop(data_, MK_MBUTTON, POINTL{400, 300}, &effect), S_OK);

  ASSERT_EQ(sink_->events.size(), 3u);
  const DragEvent& enter = sink_->events[0];
  EXPECT_EQ(enter.dispid, DISPID_DragOver);
  EXPECT_EQ(enter.state, DragStateEnter);
  EXPECT_EQ(enter.button, 2);
  EXPECT_EQ(enter.shift, 2);
  EXPECT_EQ(enter.x, 10);
  EXPECT_EQ(enter.y, 20);
  EXPECT_EQ(enter.effectIn, LONG(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  const DragEvent& over = sink_->events[1];
  EXPECT_EQ(over.state, DragStateOver);
  EXPECT_EQ(over.button, 1);
  EXPECT_EQ(over.shift, 5);
  EXPECT_EQ(over.x, -10);  // outside the window: negative
  EXPECT_EQ(over.y, -50);
  const DragEvent& drop = sink_->events[2];
  EXPECT_EQ(drop.dispid, DISPID_DragDrop);
  EXPECT_EQ(drop.button, 4);
  EXPECT_EQ(drop.shift, 0);
  EXPECT_EQ(drop.x, 300);
  EXPECT_EQ(drop.y, 100);
  // Every event is a method call with the locale 0x400 and no result.
  for (const DragEvent& e : sink_->events) {
    EXPECT_EQ(e.flags, DISPATCH_METHOD) << e.dispid << " " << e.state;
    EXPECT_EQ(e.lcid, 0x400u) << e.dispid << " " << e.state;
    EXPECT_FALSE(e.resultAsked) << e.dispid << " " << e.state;
  }
}

// DragEnter holds a reference to the data until the drag ends. Leave is reported as a DragOver
// event with state 1, no buttons or keys, and the screen origin in window terms, -100,-200.
TEST_F(OleHelperTest, LeaveReportsStateOneAtTheScreenOriginAndReleasesTheData) {
  DWORD effect = DROPEFFECT_COPY;
  LONG before = data_->RefCount();
  Target()->DragEnter(data_, MK_LBUTTON, POINTL{150, 250}, &effect);
  EXPECT_EQ(data_->RefCount(), before + 1);  // held for the drag
  // A handler that writes an effect on leave must not change the DragLeave result.
  sink_->onEvent = [](const DragEvent&, LONG& e) { e = 7; };
  ASSERT_EQ(Target()->DragLeave(), S_OK);
  ASSERT_EQ(sink_->events.size(), 2u);
  const DragEvent& leave = sink_->events[1];
  EXPECT_EQ(leave.dispid, DISPID_DragOver);
  EXPECT_EQ(leave.state, DragStateLeave);
  EXPECT_EQ(leave.button, 0);
  EXPECT_EQ(leave.shift, 0);
  EXPECT_EQ(leave.x, -100);
  EXPECT_EQ(leave.y, -200);
  EXPECT_EQ(leave.lcid, 0x400u);
  EXPECT_FALSE(leave.resultAsked);
  EXPECT_EQ(data_->RefCount(), before);
}

// All sinks share one effect variable, the system's own. The first sink's COPY is what the second
// one sees, not the offered value, and the last value written is what the drop target answers.
TEST_F(OleHelperTest, EffectIsTheSystemsVariableSharedBySinksInConnectionOrder) {
  EventSink* second = EventSink::Create();
  ASSERT_EQ(second->Connect(helper_), S_OK);
  std::vector<std::string> order;
  sink_->onEvent = [&](const DragEvent&, LONG& e) {
    order.push_back("first");
    e = DROPEFFECT_COPY;
  };
  LONG seen = -1;
  second->onEvent = [&](const DragEvent&, LONG& e) {
    order.push_back("second");
    seen = e;
    e = DROPEFFECT_NONE;
  };
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  Target()->DragEnter(data_, MK_LBUTTON, POINTL{110, 220}, &effect);
  EXPECT_EQ(seen, LONG(DROPEFFECT_COPY));
  EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));  // what the last handler stored is the answer
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

  effect = DROPEFFECT_COPY;
  second->onEvent = nullptr;
  // With the second handler cleared, only the first sink's COPY remains as the answer.
  Target()->Drop(data_, MK_LBUTTON, POINTL{110, 220}, &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  second->Disconnect();
  second->Release();
}

// Every reader is called from inside the DragDrop handler, the only time the helper has a source.
// Afterwards, the same calls fail with the no-source text.
TEST_F(OleHelperTest, ReadersWorkInsideTheDropAndFailAfterIt) {
  data_->SetDropFiles({"C:\\Diktate\\eins.wav", "D:\\zwei.dic"});
  data_->SetText("C:\\Diktate\\drei.wav");
  struct Seen {
    LONG count = -1;
    std::string first, second, text;
    HRESULT beyondHr = S_OK;
    // Each output starts at the opposite of its expected value, so a failed call that leaves an
    // output untouched is caught.
    BSTR beyond = reinterpret_cast<BSTR>(1);
    ErrorText beyondError;
    VARIANT_BOOL hasText = 0, hasBitmap = 1, hasDescriptor = 1;
    ErrorText unsupported, missing;
  } seen;
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    helper_->GetFileCount(&seen.count);
    seen.first = NameOf(&IOleHelper::GetFileName, 0);
    seen.second = NameOf(&IOleHelper::GetFileName, 1);
    seen.beyondHr = helper_->GetFileName(2, &seen.beyond);
    // The error's source is the registered ProgID, which the host sees in its error object.
    seen.beyondError = TakeError();
    VARIANT v;
    // GetData initializes v before any check, so VariantClear below always gets an initialized
    // variant.
    helper_->GetData(CF_TEXT, &v);
    if (V_VT(&v) == VT_BSTR) seen.text = Ansi(V_BSTR(&v));
    VariantClear(&v);
    EXPECT_EQ(helper_->GetData(CF_HDROP, &v), E_FAIL);
    seen.unsupported = TakeError();
    EXPECT_EQ(V_VT(&v), VT_EMPTY);
    EXPECT_EQ(helper_->GetData(CF_BITMAP, &v), E_FAIL);
    seen.missing = TakeError();
    helper_->GetFormat(CF_TEXT, &seen.hasText);
    helper_->GetFormat(CF_BITMAP, &seen.hasBitmap);
    // The data carries no virtual files, so the descriptor format is absent.
    helper_->GetFormat(LONG(RegisterClipboardFormatA("FileGroupDescriptor")), &seen.hasDescriptor);
  };
  DragAndDrop(data_);

  EXPECT_EQ(seen.count, 2);
  EXPECT_EQ(seen.first, "C:\\Diktate\\eins.wav");
  EXPECT_EQ(seen.second, "D:\\zwei.dic");
  EXPECT_EQ(seen.beyondHr, E_FAIL);
  EXPECT_EQ(seen.beyond, nullptr);
  EXPECT_EQ(seen.beyondError.description, "Ungültiger Index.");
  EXPECT_EQ(seen.beyondError.source, "OleHelper.OleHelper.1");
  EXPECT_EQ(seen.text, "C:\\Diktate\\drei.wav");
  EXPECT_EQ(seen.unsupported.description, "GetData unterstützt dieses Datenformat noch nicht.");
  EXPECT_EQ(seen.missing.description, "Datenquelle enthält keine Daten im gewünschten Format.");
  EXPECT_EQ(seen.hasText, 1);  // true is 1, not -1
  EXPECT_EQ(seen.hasBitmap, 0);
  EXPECT_EQ(seen.hasDescriptor, 0);

  // OEM text keeps its umlauts.
  TestDataObject* oem = TestDataObject::Create();
  oem->SetGlobal(CF_OEMTEXT, std::string("Gr\x81\xE1" "e"));
  std::string oemText;
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    VARIANT v;
    if (e.dispid == DISPID_DragDrop && helper_->GetData(CF_OEMTEXT, &v) == S_OK) oemText = Ansi(V_BSTR(&v));
    VariantClear(&v);
  };
  DragAndDrop(oem);
  oem->Release();
  // The expected text only holds under these two OEM code pages, so other systems skip the
  // comparison.
  if (GetOEMCP() == 437 || GetOEMCP() == 850) {
    EXPECT_EQ(oemText, "Grüße");
  }

  // After the drop the data is gone, and so is the helper's reference to it.
  EXPECT_EQ(data_->RefCount(), 1);
  LONG count = -1;
  EXPECT_EQ(helper_->GetFileCount(&count), E_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TakeError().description, "Keine Datenquelle vorhanden.");
  VARIANT_BOOL present = 1;
  EXPECT_EQ(helper_->GetFormat(CF_TEXT, &present), E_FAIL);
  EXPECT_EQ(present, 0);
  EXPECT_EQ(TakeError().description, "Keine Datenquelle vorhanden.");
}

TEST_F(OleHelperTest, VirtualFilesAreSavedWithTheirTimeAndNeverOverwrite) {
  std::string folder = FreshFolder("attachments");
  data_->SetVirtualFiles({{"Brief.txt", "Text", 0, 0, 0},
                          {"Anhang.wav", std::string(2500, 'w'), kAttachmentTime, 0, 0},
                          {"..\\..\\böse.wav", "evil", 0, 0, 0}});
  struct Seen {
    LONG count = -1;
    std::string second, third;
    // The outputs again start opposite to the expected values, so an untouched output shows up as
    // a failure.
    VARIANT_BOOL ownName = 0, again = 1, chosen = 0, streamTime = 0, badChoice = 1, traversal = 0;
    ErrorText againError, badChoiceError, beyondError;
  } seen;
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    helper_->GetVirtualFileCount(&seen.count);
    seen.second = NameOf(&IOleHelper::GetVirtualFileName, 1);
    seen.third = NameOf(&IOleHelper::GetVirtualFileName, 2);
    BSTR name = nullptr;
    // Three entries exist, so index 3 is refused.
    EXPECT_EQ(helper_->GetVirtualFileName(3, &name), E_FAIL);
    seen.beyondError = TakeError();

    BSTR path = AnsiToBstr(folder);
    BSTR none = SysAllocString(L"");
    // With no name chosen, entry 1 is saved as Anhang.wav. The expected descriptor time shows the
    // stream gave no time of its own here.
    helper_->SaveVirtualFile(1, path, none, &seen.ownName);
    // A second save of the same entry finds Anhang.wav present and fails instead of replacing it.
    helper_->SaveVirtualFile(1, path, none, &seen.again);
    seen.againError = TakeError();
    BSTR chosen = SysAllocString(L"Gewählt.wav");
    // The stream now reports a time, so the next save must take it over the descriptor time.
    data_->SetStreamTime(kStreamTime);
    helper_->SaveVirtualFile(1, path, chosen, &seen.chosen);
    BSTR escape = SysAllocString(L"..\\raus.wav");
    // A chosen name with a path part is refused outright.
    helper_->SaveVirtualFile(1, path, escape, &seen.badChoice);
    seen.badChoiceError = TakeError();
    data_->SetStreamTime(0);
    BSTR withSlash = AnsiToBstr(folder + "\\");
    // A folder that already ends in a backslash gets no second one, and the traversal name from
    // the descriptor is saved as böse.wav inside the folder.
    helper_->SaveVirtualFile(2, withSlash, none, &seen.traversal);
    for (BSTR b : {path, none, chosen, escape, withSlash}) SysFreeString(b);
  };
  DragAndDrop(data_);

  EXPECT_EQ(seen.count, 3);
  EXPECT_EQ(seen.second, "Anhang.wav");
  EXPECT_EQ(seen.third, "böse.wav");  // the name it is saved under
  EXPECT_EQ(seen.beyondError.description, "Ungültiger Index.");

  EXPECT_EQ(seen.ownName, 1);
  EXPECT_EQ(ReadText(folder + "\\Anhang.wav"), std::string(2500, 'w'));
  EXPECT_EQ(LastWriteTime(folder + "\\Anhang.wav"), kAttachmentTime);
  EXPECT_EQ(seen.again, 0);
  EXPECT_EQ(seen.againError.description, "Die Datei ist bereits vorhanden.");

  EXPECT_EQ(seen.chosen, 1);
  EXPECT_EQ(ReadText(folder + "\\Gewählt.wav"), std::string(2500, 'w'));
  EXPECT_EQ(LastWriteTime(folder + "\\Gewählt.wav"), kStreamTime);  // the stream's time comes first

  EXPECT_EQ(seen.badChoice, 0);
  EXPECT_EQ(seen.badChoiceError.description, "Ungültiger Dateiname.");
  // Nothing named raus.wav may appear at the Here location.
  EXPECT_EQ(GetFileAttributesA(Here("raus.wav").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_EQ(seen.traversal, 1);
  EXPECT_EQ(ReadText(folder + "\\böse.wav"), "evil");
  // Nor may böse.wav appear one level above it.
  EXPECT_EQ(GetFileAttributesA(Here("..\\böse.wav").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Each failed save must report its own text and leave no file behind. It covers a stream that
// breaks, a source without FileContents, a missing folder, an overlong path and a source without
// descriptors.
TEST_F(OleHelperTest, BrokenOrMissingContentsLeaveNoFile) {
  std::string folder = FreshFolder("broken");
  BSTR path = AnsiToBstr(folder);
  BSTR none = SysAllocString(L"");
  ErrorText broken, missing, noDescriptor;
  VARIANT_BOOL done = 1;
  TestDataObject* noContents = TestDataObject::Create();
  noContents->SetGlobal(RegisterClipboardFormatA("FileGroupDescriptor"),
                        MakeFileGroupDescriptor({{"x.wav"}}));
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    EXPECT_EQ(helper_->SaveVirtualFile(0, path, none, &done), E_FAIL);
    (sink_->events.size() == 2 ? broken : missing) = TakeError();
    LONG count = -1;
    if (sink_->events.size() == 4) {
      // Descriptors stay readable even when the contents cannot be fetched.
      EXPECT_EQ(helper_->GetVirtualFileCount(&count), S_OK);
      EXPECT_EQ(count, 1);
    }
  };
  data_->SetVirtualFiles({{"Teil.wav", std::string(5000, 'p')}});
  // The stream fails after 2000 of its 5000 bytes, so two pieces are already written when the copy
  // breaks.
  data_->SetStreamFailureAfter(2000);
  DragAndDrop(data_);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(broken.description, "Die Datei konnte nicht vollständig geschrieben werden.");
  EXPECT_EQ(GetFileAttributesA((folder + "\\Teil.wav").c_str()), INVALID_FILE_ATTRIBUTES);

  DragAndDrop(noContents);
  EXPECT_EQ(missing.description, "Datenquelle enthält keine Daten im Format FileContents.");

  // A folder is required, and the whole target name must fit in 259 characters.
  data_->SetStreamFailureAfter(-1);
  ErrorText noFolder, tooLong;
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    EXPECT_EQ(helper_->SaveVirtualFile(0, none, none, &done), E_FAIL);
    noFolder = TakeError();
    // The folder plus 250 characters plus \Teil.wav exceeds 259 characters, so the save fails
    // before any file is created.
    BSTR deep = AnsiToBstr(folder + "\\" + std::string(250, 'd'));
    EXPECT_EQ(helper_->SaveVirtualFile(0, deep, none, &done), E_FAIL);
    tooLong = TakeError();
    SysFreeString(deep);
  };
  DragAndDrop(data_);
  EXPECT_EQ(noFolder.description, "Kein Zielordner angegeben.");
  EXPECT_EQ(tooLong.description, "Der Dateiname ist zu lang.");

  // Without descriptors the virtual readers name the missing format.
  TestDataObject* plain = TestDataObject::Create();
  plain->SetText("x");
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    LONG count = -1;
    EXPECT_EQ(helper_->GetVirtualFileCount(&count), E_FAIL);
    noDescriptor = TakeError();
  };
  DragAndDrop(plain);
  EXPECT_EQ(noDescriptor.description, "Datenquelle enthält keine Daten im Format FileGroupDescriptor.");
  noContents->Release();
  plain->Release();
  SysFreeString(path);
  SysFreeString(none);
}

TEST_F(OleHelperTest, MemoryContentsAreCutToTheDescribedSizeOnlyWhenItFits) {
  std::string folder = FreshFolder("memory");
  // Traced through the memory branch: klein states 4 of its 10 bytes and is cut to "0123". gross
  // states 1 MiB, which is not below the block size, so all 10 bytes are written.
  data_->SetVirtualFiles({{"klein.wav", "0123456789", 0, 0x40, 4}, {"gross.wav", "0123456789", 0, 0x40, 1u << 20}},
                         true);
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    BSTR path = AnsiToBstr(folder);
    VARIANT_BOOL done = 0;
    // A null file name acts like an empty one, so the descriptor name is used.
    EXPECT_EQ(helper_->SaveVirtualFile(0, path, nullptr, &done), S_OK);
    EXPECT_EQ(helper_->SaveVirtualFile(1, path, nullptr, &done), S_OK);
    SysFreeString(path);
  };
  DragAndDrop(data_);
  EXPECT_EQ(ReadText(folder + "\\klein.wav"), "0123");
  EXPECT_EQ(ReadText(folder + "\\gross.wav"), "0123456789");
}

TEST_F(OleHelperTest, ConnectionPointsAndClassInfoDescribeTheEvents) {
  EventSink* second = EventSink::Create();
  ASSERT_EQ(second->Connect(helper_), S_OK);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(helper_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* wrong = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &wrong), CONNECT_E_NOCONNECTION);
  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* point[2] = {};
  ULONG fetched = 0;
  // Asking for two points returns S_FALSE with one fetched, so the helper has exactly one
  // connection point.
  EXPECT_EQ(points->Next(2, point, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  IID iid = {};
  point[0]->GetConnectionInterface(&iid);
  EXPECT_TRUE(IsEqualIID(iid, DIID__IOleHelperEvents));
  IEnumConnections* connections = nullptr;
  ASSERT_EQ(point[0]->EnumConnections(&connections), S_OK);
  CONNECTDATA data[3] = {};
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_LT(data[0].dwCookie, data[1].dwCookie);  // in the order they connected
  // The enumerator hands out referenced pUnk pointers, which the loop below releases.
  EXPECT_EQ(data[0].pUnk, static_cast<IUnknown*>(sink_));
  EXPECT_EQ(data[1].pUnk, static_cast<IUnknown*>(second));
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
  connections->Release();
  // An unknown cookie is refused, not ignored.
  EXPECT_EQ(point[0]->Unadvise(12345), CONNECT_E_NOCONNECTION);
  point[0]->Release();
  points->Release();
  container->Release();

  IProvideClassInfo2* classInfo = nullptr;
  ASSERT_EQ(helper_->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&classInfo)), S_OK);
  GUID events = {};
  // The default source interface reported through class info is the same events interface the
  // connection point serves.
  EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_TRUE(IsEqualIID(events, DIID__IOleHelperEvents));
  ITypeInfo* info = nullptr;
  ASSERT_EQ(classInfo->GetClassInfo(&info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(IsEqualCLSID(attr->guid, CLSID_OleHelper));
  info->ReleaseTypeAttr(attr);
  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Ansi(doc), "Funktionen für Zugriff auf OLE-Datenquellen.");  // 8-bit help string
  SysFreeString(doc);
  info->Release();
  classInfo->Release();
  second->Disconnect();
  second->Release();
}

// Debugger output as a debugger sees it: the exception OutputDebugStringA raises.
std::vector<std::string>* g_traces = nullptr;
// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text's address in parameter 1.
// Continuing the search lets normal handling go on, so the output is observed, not swallowed.
LONG CALLBACK CatchTrace(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  if (g_traces && r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2)
    g_traces->push_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(OleHelperTest, TracesNameEveryDropTargetCallButDragOver) {
  std::vector<std::string> traces;
  g_traces = &traces;
  // The first argument 1 puts this handler ahead of any already installed.
  PVOID handler = AddVectoredExceptionHandler(1, CatchTrace);
  data_->SetText("geheimer Inhalt");
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    VARIANT v;
    if (e.dispid == DISPID_DragDrop) helper_->GetData(CF_TEXT, &v);
    VariantClear(&v);
  };
  DWORD effect = DROPEFFECT_COPY;
  Target()->DragEnter(data_, MK_LBUTTON, POINTL{110, 220}, &effect);
  Target()->DragOver(MK_LBUTTON, POINTL{111, 221}, &effect);
  Target()->DragLeave();
  DragAndDrop(data_);
  RemoveVectoredExceptionHandler(handler);
  g_traces = nullptr;
  if (traces.empty()) GTEST_SKIP() << "this platform's OutputDebugStringA raises no exception";
  // DragOver is not traced, and the text read during the drop does not appear; only method names
  // are written.
  EXPECT_EQ(traces, (std::vector<std::string>{"CDropTarget::DragEnter\n", "CDropTarget::DragLeave\n",
                                              "CDropTarget::DragEnter\n", "CDropTarget::Drop\n"}));
}

// The helper serves one window at a time. A second registration is refused with done 0 and keeps
// the first window registered. Unregistering a second time reports 0, and releasing the helper
// ends its registration.
TEST_F(OleHelperTest, OneWindowAtATimeAndTheRegistrationEndsWithTheObject) {
  OleTestWindow other(0, 0, 50, 50);
  VARIANT_BOOL done = 1;
  EXPECT_EQ(helper_->RegisterDragDrop(other.HandleValue(), &done), S_OK);
  EXPECT_EQ(done, 0);
  // The first window is still registered: the system refuses a second target for it.
  EXPECT_EQ(::RegisterDragDrop(window_.Handle(), Target()), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(::RegisterDragDrop(other.Handle(), Target()), S_OK);
  RevokeDragDrop(other.Handle());

  EXPECT_EQ(helper_->UnregisterDragDrop(&done), S_OK);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(helper_->UnregisterDragDrop(&done), S_OK);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(helper_->RegisterDragDrop(window_.HandleValue(), &done), S_OK);
  EXPECT_EQ(done, 1);

  sink_->Disconnect();
  sink_->Release();
  sink_ = nullptr;
  helper_->Release();
  helper_ = nullptr;
  IDropTarget* probe = nullptr;
  IOleHelper* second = nullptr;
  ASSERT_EQ(COleHelper::CreateInstance(IID_IOleHelper, reinterpret_cast<void**>(&second)), S_OK);
  probe = static_cast<COleHelper*>(second)->DropTarget();
  // The released helper revoked its window, so a fresh target can take it.
  EXPECT_EQ(::RegisterDragDrop(window_.Handle(), probe), S_OK);  // free again
  RevokeDragDrop(window_.Handle());
  second->Release();
}

// Releasing the helper inside the drop handler must neither break Drop nor leave the data
// referenced.
TEST_F(OleHelperTest, AHandlerMayReleaseTheHelperDuringTheDrop) {
  DWORD effect = DROPEFFECT_COPY;
  Target()->DragEnter(data_, MK_LBUTTON, POINTL{110, 220}, &effect);
  // Taken beforehand, because the handler releases helper_ and Target() reads through object_.
  IDropTarget* target = Target();
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    sink_->Disconnect();
    helper_->Release();
    // Cleared so TearDown does not release the helper a second time.
    helper_ = nullptr;
  };
  EXPECT_EQ(target->Drop(data_, MK_LBUTTON, POINTL{110, 220}, &effect), S_OK);
  EXPECT_EQ(data_->RefCount(), 1);  // the helper let go of the data when it ended
}

// Every method, including the window registration, must be reachable by name through GetIDsOfNames
// and Invoke, with results in VARIANTs and failures in EXCEPINFO.
TEST_F(OleHelperTest, EveryMethodAnswersThroughIDispatch) {
  data_->SetDropFiles({"C:\\a.wav"});
  data_->SetText("Hallo");
  data_->SetVirtualFiles({{"v.wav", "v"}});
  std::string folder = FreshFolder("dispatch");
  auto call = [&](const wchar_t* method, std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* excep) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(method);
    HRESULT hr = helper_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // DISPPARAMS lists arguments last to first, so the natural order is reversed here.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params = {args.data(), nullptr, UINT(args.size()), 0};
    VariantInit(result);
    return helper_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, excep, nullptr);
  };
  auto longArg = [](LONG v) {
    VARIANT a;
    VariantInit(&a);
    V_VT(&a) = VT_I4;
    V_I4(&a) = v;
    return a;
  };
  auto textArg = [](const std::string& s) {
    VARIANT a;
    VariantInit(&a);
    V_VT(&a) = VT_BSTR;
    V_BSTR(&a) = AnsiToBstr(s);
    return a;
  };
  sink_->onEvent = [&](const DragEvent& e, LONG&) {
    if (e.dispid != DISPID_DragDrop) return;
    VARIANT r;
    EXCEPINFO excep = {};
    EXPECT_EQ(call(L"GetFileCount", {}, &r, &excep), S_OK);
    EXPECT_EQ(V_I4(&r), 1);
    EXPECT_EQ(call(L"GetFileName", {longArg(0)}, &r, &excep), S_OK);
    EXPECT_EQ(Ansi(V_BSTR(&r)), "C:\\a.wav");
    VariantClear(&r);
    EXPECT_EQ(call(L"GetData", {longArg(CF_TEXT)}, &r, &excep), S_OK);
    EXPECT_EQ(Ansi(V_BSTR(&r)), "Hallo");
    VariantClear(&r);
    EXPECT_EQ(call(L"GetFormat", {longArg(CF_HDROP)}, &r, &excep), S_OK);
    EXPECT_EQ(V_VT(&r), VT_BOOL);
    // A true result through IDispatch is VT_BOOL with value 1, as the direct call gives.
    EXPECT_EQ(V_BOOL(&r), 1);
    EXPECT_EQ(call(L"GetVirtualFileCount", {}, &r, &excep), S_OK);
    EXPECT_EQ(V_I4(&r), 1);
    EXPECT_EQ(call(L"GetVirtualFileName", {longArg(0)}, &r, &excep), S_OK);
    EXPECT_EQ(Ansi(V_BSTR(&r)), "v.wav");
    VariantClear(&r);
    std::vector<VARIANT> save = {longArg(0), textArg(folder), textArg("")};
    EXPECT_EQ(call(L"SaveVirtualFile", save, &r, &excep), S_OK);
    EXPECT_EQ(V_BOOL(&r), 1);
    for (VARIANT& v : save) VariantClear(&v);
    // Index 5 is beyond the single file, so the reader fails and Invoke turns its text into
    // DISP_E_EXCEPTION.
    EXPECT_EQ(call(L"GetFileName", {longArg(5)}, &r, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(Ansi(excep.bstrDescription), "Ungültiger Index.");
    EXPECT_EQ(Ansi(excep.bstrSource), "OleHelper.OleHelper.1");
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
  };
  DragAndDrop(data_);
  EXPECT_EQ(ReadText(folder + "\\v.wav"), "v");

  VARIANT r;
  EXCEPINFO excep = {};
  EXPECT_EQ(call(L"UnregisterDragDrop", {}, &r, &excep), S_OK);
  EXPECT_EQ(V_BOOL(&r), 1);
  EXPECT_EQ(call(L"RegisterDragDrop", {longArg(window_.HandleValue())}, &r, &excep), S_OK);
  EXPECT_EQ(V_BOOL(&r), 1);
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(helper_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IOleHelper), S_OK);
  // Only IOleHelper reports error info; IDispatch gets S_FALSE.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  support->Release();
}

}  // namespace
