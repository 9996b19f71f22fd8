// The list text of the pocket recorders: folder names, file lines of both
// kinds and the folder bookkeeping, as plain functions.
#include "devices/DvrListText.h"

#include "devices/DssVendorApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace vl::dev;

// The names follow each other with no separator: index 4 starts at byte 32, and "SHORT" at index 1
// starts past its end.
TEST(DvrListText, FolderNameFields) {
    const char* names = "FOLDER_AFOLDER_BFOLDER_CFOLDER_DFOLDER_E";
    EXPECT_EQ(FolderNameField(names, 0), "FOLDER_A");
    EXPECT_EQ(FolderNameField(names, 4), "FOLDER_E");
    EXPECT_EQ(FolderNameField("SHORT", 0), "SHORT");
    EXPECT_EQ(FolderNameField("SHORT", 1), "");
    EXPECT_EQ(FolderNameField(nullptr, 0), "");
}

// The blanks around the author are trimmed, the date "260314" prints reversed as "14.03.26", and
// the length "000132" prints as "00:01:32".
TEST(DvrListText, DssFileLineFromHeaderRecord) {
    uint8_t header[vendor::kHeaderSize] = {};
    std::memcpy(header + vendor::kHeaderAuthor, "  HANS MEIER    ", 16);
    std::memcpy(header + vendor::kHeaderLength, "000132", 6);
    std::memcpy(header + vendor::kHeaderDate, "260314", 6);
    std::memcpy(header + vendor::kHeaderTime, "101530", 6);
    EXPECT_EQ(DssFileLine("DS330001.DSS", header), "DS330001.DSS\t14.03.26 10:15:30\t00:01:32\tHANS MEIER\t");
}

// Bytes 0 to 5 hold the year digit, month, day, hours, minutes and seconds; the number is written
// little-endian at byte 7, and 12345 shows that four digits is only the minimum width.
TEST(DvrListText, VoiceFileLines) {
    struct Case {
        char letter;
        uint16_t number;
        uint8_t date[6];
        const char* line;
    } cases[] = {
        {'B', 7, {6, 3, 14, 10, 5, 9}, "DW_B0007\t14.03.2006  10:05:09\t"},
        {'B', 1234, {9, 12, 31, 23, 59, 58}, "DW_B1234\t31.12.2009  23:59:58\t"},
        {'A', 1, {0, 1, 2, 0, 0, 0}, "DW_A0001\t02.01.2000  00:00:00\t"},
        {'A', 12345, {1, 1, 1, 1, 1, 1}, "DW_A12345\t01.01.2001  01:01:01\t"},
    };
    for (const Case& c : cases) {
        uint8_t info[vendor::kVoiceInfoSize] = {};
        std::memcpy(info, c.date, 6);
        info[vendor::kVoiceInfoNumber] = static_cast<uint8_t>(c.number);
        info[vendor::kVoiceInfoNumber + 1] = static_cast<uint8_t>(c.number >> 8);
        EXPECT_EQ(VoiceFileLine(c.letter, info), c.line) << c.number;
    }
}

// The first CloseFolder has no open folder, so it adds no empty line; each folder's name appears
// once, before its first file.
TEST(DvrListText, FoldersWithoutFilesLeaveNoTrace) {
    TDvrListText list;
    list.CloseFolder();  // an empty first folder
    list.AddFile("B", 2, 1, "x\t");
    list.AddFile("B", 2, 3, "y\t");
    list.CloseFolder();
    list.AddFile("C", 3, 1, "z\t");
    list.CloseFolder();
    EXPECT_EQ(list.Text(), "B\r\nx\t2,1\r\ny\t2,3\r\n\r\nC\r\nz\t3,1\r\n\r\n");
}

}  // namespace
