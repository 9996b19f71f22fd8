/*
 * Table-driven checks of the byte-level parsers and helpers. They use blocks built by
 * MakeDropFiles and MakeFileGroupDescriptor, then cut or patched so that each bound in the parsers
 * is reached: a truncated name, an offset or count beyond the data, and an overlong name. The drag
 * cases pin both key-state mappings. The file-name table fixes what each name offered by a drag
 * source must become before it is used as a file name.
 */
#include "olehelper/OleDataFormats.h"
#include "olehelper/testing/TestDataObject.h"

#include <gtest/gtest.h>

using namespace olehelper;
using olehelper::testing::MakeDropFiles;
using olehelper::testing::MakeFileGroupDescriptor;
using olehelper::testing::VirtualFile;

namespace {

std::vector<std::string> Names(const std::string& bytes) {
  return DropFileNames(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

size_t Count(const std::string& bytes) {
  return VirtualFileCount(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(DropFileNames, ListsReadToTheEmptyNameAndNeverPastTheBlock) {
  std::string two = MakeDropFiles({"C:\\a\\eins.wav", "C:\\b\\zwei Ä.wav"});
  std::string unterminated = two.substr(0, two.size() - 8);  // cut inside the second name
  std::string badOffset = two;
  // Only the low byte of the offset changes, but that is enough to point it past the end of this
  // short block.
  badOffset[0] = char(0xF0);
  // Twelve bytes is shorter than the 20-byte header, so nothing is read at all.
  std::string shortHeader = two.substr(0, 12);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"two names", two, {"C:\\a\\eins.wav", "C:\\b\\zwei Ä.wav"}},
      {"empty list", MakeDropFiles({}), {}},
      {"wide list", MakeDropFiles({"C:\\x.wav", "D:\\y.dic"}, true), {"C:\\x.wav", "D:\\y.dic"}},
      {"unterminated second name", unterminated, {"C:\\a\\eins.wav"}},
      {"offset past the block", badOffset, {}},
      {"short header", shortHeader, {}},
      {"nothing", std::string(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.bytes), c.names) << c.what;
}

// In the truncated case 4 + 332 + 100 bytes hold one whole descriptor, since 432 / 332 = 1.
// 0xFFFFFFFF is above 0x7FFFFFFF, so it counts as no items instead of being capped.
TEST(VirtualFileDescriptors, CountIsLimitedToTheDescriptorsPresent) {
  std::vector<VirtualFile> two = {{"a.wav"}, {"b.wav"}};
  struct Case {
    const char* what;
    std::string bytes;
    size_t count;
  } cases[] = {
      {"as stated", MakeFileGroupDescriptor(two), 2},
      {"count larger than the data", MakeFileGroupDescriptor(two, 1000), 2},
      {"count smaller than the data", MakeFileGroupDescriptor(two, 1), 1},
      {"negative count", MakeFileGroupDescriptor(two, 0xFFFFFFFF), 0},
      {"truncated second descriptor", MakeFileGroupDescriptor(two).substr(0, 4 + 332 + 100), 1},
      {"count field only", std::string("\x05\0\0\0", 4), 0},
      {"short block", std::string("\x01\0", 2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Count(c.bytes), c.count) << c.what;
}

TEST(VirtualFileDescriptors, FieldsAtTheirOffsets) {
  // The size has a non-zero high word, 1, and a low word of 0x200. It only comes back intact if
  // the high half is read from offset 64 and the low half from 68.
  VirtualFile f{"Anhang.wav", "", 0x01D2C3B4A5968778ull, 0x40, 0x0000000100000200ull};
  std::string longName(300, 'n');
  // The second entry carries a name longer than the 260-byte name field.
  std::string bytes = MakeFileGroupDescriptor({f, {longName}});
  VirtualFileDescriptor d;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  ASSERT_TRUE(ReadVirtualFileDescriptor(p, bytes.size(), 0, d));
  EXPECT_EQ(d.fileName, "Anhang.wav");
  EXPECT_EQ(d.lastWriteTime, f.lastWriteTime);
  EXPECT_EQ(d.flags, 0x40u);
  EXPECT_EQ(d.fileSize, f.size);
  ASSERT_TRUE(ReadVirtualFileDescriptor(p, bytes.size(), 1, d));
  EXPECT_EQ(d.fileName, std::string(260, 'n'));  // an unended name stops at its field
  // Only two descriptors exist, so index 2 is refused.
  EXPECT_FALSE(ReadVirtualFileDescriptor(p, bytes.size(), 2, d));
}

// Traced rows: MK_SHIFT | 0x20 | MK_LBUTTON gives button 1 and shift 1 | 4 = 5. All six flags
// together give 7 and 7.
TEST(DragArguments, ButtonsAndShiftKeys) {
  struct Case {
    uint32_t keys;
    long button, shift;
  } cases[] = {
      {MK_CONTROL | MK_RBUTTON, 2, 2},
      {MK_SHIFT | 0x20 | MK_LBUTTON, 1, 5},
      {MK_MBUTTON, 4, 0},
      {MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL | 0x20, 7, 7},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DragButtons(c.keys), c.button) << c.keys;
    EXPECT_EQ(DragShift(c.keys), c.shift) << c.keys;
  }
}

// Path parts are dropped down to the last component, including drive, UNC and relative prefixes.
// Reserved device names, with or without an extension, get a leading underscore, while longer
// look-alikes such as CONSOLE and COM10 stay unchanged. Trailing dots and spaces are cut, and
// names that end up empty are refused.
TEST(SafeFileNameComponent, OfferedNamesStayInsideTheFolder) {
  struct Case {
    const char* offered;
    const char* safe;  // "" = refused
  } cases[] = {
      {"Diktat 12.wav", "Diktat 12.wav"},
      {"Übergabe.wav", "Übergabe.wav"},
      {"..\\..\\Windows\\evil.wav", "evil.wav"},
      {"../../etc/evil.wav", "evil.wav"},
      {"C:\\boot.ini", "boot.ini"},
      {"C:evil.wav", "evil.wav"},
      {"\\\\server\\share\\x.wav", "x.wav"},
      {"Ordner\\Anhang.wav", "Anhang.wav"},
      {"a<b>c|d?e*f\"g.wav", "a_b_c_d_e_f_g.wav"},
      {"tab\there.wav", "tab_here.wav"},
      {"name.wav. . ", "name.wav"},
      {"CON", "_CON"},
      {"nul.wav", "_nul.wav"},
      {"com1.txt", "_com1.txt"},
      {"LPT9", "_LPT9"},
      {"CONSOLE.wav", "CONSOLE.wav"},
      {"COM10.wav", "COM10.wav"},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"dir\\", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeFileNameComponent(c.offered), c.safe) << c.offered;
    // IsSafeFileNameComponent must accept exactly those names that SafeFileNameComponent returns
    // unchanged and non-empty.
    EXPECT_EQ(IsSafeFileNameComponent(c.offered), std::string(c.offered) == c.safe && *c.safe) << c.offered;
  }
}

TEST(JoinTargetPath, OneBackslashBetweenFolderAndName) {
  EXPECT_EQ(JoinTargetPath("C:\\t", "a.wav"), "C:\\t\\a.wav");
  EXPECT_EQ(JoinTargetPath("C:\\t\\", "a.wav"), "C:\\t\\a.wav");
}

}  // namespace
