// ClipBoardHelper over the real OLE clipboard: the test's data object is put
// there with OleSetClipboard and read back through the helper.
#include "olehelper/CClipBoardHelper.h"
#include "olehelper/OleGlue32Ifaces.h"
#include "olehelper/testing/ErrorInfo.h"
#include "olehelper/testing/OleTestWindow.h"
#include "olehelper/testing/TestDataObject.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>

using namespace olehelper;
using namespace olehelper::testing;

namespace {

class ClipBoardHelperTest : public ::testing::Test {
 protected:
  // Each test starts with an OLE session, a helper made through its factory and a fresh data
  // object, each released in TearDown.
  void SetUp() override {
    ASSERT_TRUE(ole_.ok());
    ASSERT_EQ(CClipBoardHelper::CreateInstance(IID_IClipBoardHelper, reinterpret_cast<void**>(&helper_)), S_OK);
    data_ = TestDataObject::Create();
  }
  void TearDown() override {
    // Empties the clipboard before the data object is released.
    OleSetClipboard(nullptr);
    if (helper_) helper_->Release();
    if (data_) data_->Release();
  }

  OleSession ole_;
  IClipBoardHelper* helper_ = nullptr;
  TestDataObject* data_ = nullptr;
};

TEST_F(ClipBoardHelperTest, ReadsTextFilesAndVirtualFilesFromTheClipboard) {
  char dir[MAX_PATH];
  // The current directory is the save folder; the test relies on Here naming a file in that same
  // directory.
  GetCurrentDirectoryA(MAX_PATH, dir);
  std::string target = vl::test::Here("Anlage.wav");
  // Removes a file left by an earlier run, so the read-back proves this save.
  DeleteFileA(target.c_str());
  data_->SetText("Grüße");
  data_->SetDropFiles({"C:\\x\\eins.wav", "C:\\x\\zwei.wav"});
  // One virtual file of 1500 'a' bytes, compared byte for byte after the save.
  data_->SetVirtualFiles({{"Anlage.wav", std::string(1500, 'a')}});
  ASSERT_EQ(OleSetClipboard(data_), S_OK);

  VARIANT v;
  ASSERT_EQ(helper_->GetData(CF_TEXT, &v), S_OK);
  ASSERT_EQ(V_VT(&v), VT_BSTR);
  EXPECT_EQ(BstrToAnsi(V_BSTR(&v)), "Grüße");
  VariantClear(&v);
  LONG count = 0;
  ASSERT_EQ(helper_->GetFileCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  BSTR name = nullptr;
  // Index 1 is the second of the two files, because indexes start at zero.
  ASSERT_EQ(helper_->GetFileName(1, &name), S_OK);
  EXPECT_EQ(BstrToAnsi(name), "C:\\x\\zwei.wav");
  SysFreeString(name);
  VARIANT_BOOL present = 0;
  // The virtual file list is announced under the registered FileGroupDescriptor format.
  ASSERT_EQ(helper_->GetFormat(LONG(RegisterClipboardFormatA("FileGroupDescriptor")), &present), S_OK);
  EXPECT_EQ(present, 1);
  ASSERT_EQ(helper_->GetVirtualFileCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(helper_->GetVirtualFileName(0, &name), S_OK);
  EXPECT_EQ(BstrToAnsi(name), "Anlage.wav");
  SysFreeString(name);

  BSTR path = AnsiToBstr(dir);
  VARIANT_BOOL done = 0;
  // A null file name keeps the name from the descriptor.
  ASSERT_EQ(helper_->SaveVirtualFile(0, path, nullptr, &done), S_OK);
  EXPECT_EQ(done, 1);
  SysFreeString(path);
  EXPECT_EQ(vl::test::ReadText(target), std::string(1500, 'a'));
}

// Each failing reader call returns E_FAIL and leaves error information that names the clipboard
// and the helper's ProgID.
TEST_F(ClipBoardHelperTest, FailuresNameTheClipboard) {
  data_->SetText("nur Text");
  ASSERT_EQ(OleSetClipboard(data_), S_OK);
  LONG count = -1;
  EXPECT_EQ(helper_->GetFileCount(&count), E_FAIL);
  // The count is set to zero even though the call fails.
  EXPECT_EQ(count, 0);
  ErrorText error = TakeError();
  EXPECT_EQ(error.description, "Clipboard enthält keine Daten im gewünschten Format.");
  EXPECT_EQ(error.source, "ClipBoardHelper.ClipBoardHelper.1");
  EXPECT_EQ(helper_->GetVirtualFileCount(&count), E_FAIL);
  EXPECT_EQ(TakeError().description, "Clipboard enthält keine Daten im Format FileGroupDescriptor.");
  VARIANT v;
  // A format that the data object does not offer fails the same way.
  EXPECT_EQ(helper_->GetData(CF_UNICODETEXT + 100, &v), E_FAIL);
  EXPECT_EQ(TakeError().description, "Clipboard enthält keine Daten im gewünschten Format.");
  VARIANT_BOOL present = 1;
  EXPECT_EQ(helper_->GetFormat(CF_HDROP, &present), S_OK);  // a missing format is a plain false
  EXPECT_EQ(present, 0);

  // A descriptor without contents: the name list reads, but saving must fail on the missing
  // FileContents format.
  data_->SetGlobal(RegisterClipboardFormatA("FileGroupDescriptor"), MakeFileGroupDescriptor({{"a.wav"}}));
  ASSERT_EQ(OleSetClipboard(data_), S_OK);
  BSTR path = SysAllocString(L"C:\\");
  VARIANT_BOOL done = 1;
  EXPECT_EQ(helper_->SaveVirtualFile(0, path, nullptr, &done), E_FAIL);
  EXPECT_EQ(TakeError().description, "Clipboard enthält keine Daten im Format FileContents.");
  // Done is cleared on failure, although it started true.
  EXPECT_EQ(done, 0);
  SysFreeString(path);

  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(helper_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  // Error information is claimed only for the helper's own interface.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IClipBoardHelper), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IOleHelper), S_FALSE);
  support->Release();
}

}  // namespace
