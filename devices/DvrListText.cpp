/*
 * Builds the lines of a recorder's folder and file list from the raw records the vendor libraries
 * fill. Field copies fixed-width byte ranges and turns zero bytes into spaces, so every field
 * keeps its width. DssFileLine and VoiceFileLine format one file each. TDvrListText joins the
 * lines: it writes a folder's name only when that folder's first file arrives, and closes the
 * folder with an empty line.
 */
#include "devices/DvrListText.h"

#include "devices/DssVendorApi.h"

#include <cstdio>
#include <cstring>

namespace vl::dev {

namespace {

// Always returns exactly length characters, so the substr calls made on its result never run
// short.
std::string Field(const uint8_t* record, int at, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += record[at + i] ? static_cast<char>(record[at + i]) : ' ';
    return s;
}

// "hh:mm:ss" from "hhmmss".
std::string TimeText(const std::string& hhmmss) {
    return hhmmss.substr(0, 2) + ":" + hhmmss.substr(2, 2) + ":" + hhmmss.substr(4, 2);
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::string FolderNameField(const char* text, int index) {
    if (!text) return {};
    // Names sit back to back, 8 characters each, so index 4 starts at byte 32; an offset at or
    // past the end gives an empty name.
    const size_t n = std::strlen(text), at = static_cast<size_t>(index) * 8;
    return at < n ? std::string(text + at, std::min<size_t>(8, n - at)) : std::string();
}

std::string DssFileLine(const std::string& name, const uint8_t* header) {
    using namespace vendor;
    const std::string date = Field(header, kHeaderDate, 6);  // yymmdd
    const std::string time = Field(header, kHeaderTime, 6);
    std::string author = Field(header, kHeaderAuthor, 16);
    // Trims the spaces on both sides, including those Field made from zero bytes. An all-blank
    // author becomes empty, because find_last_not_of gives npos and npos + 1 is 0.
    author.erase(author.find_last_not_of(' ') + 1);
    author.erase(0, author.find_first_not_of(' ') == std::string::npos ? author.size() : author.find_first_not_of(' '));
    // The date is stored as yymmdd and shown reversed: "260314" becomes "14.03.26".
    return name + "\t" + date.substr(4, 2) + "." + date.substr(2, 2) + "." + date.substr(0, 2) + " " + TimeText(time) +
           "\t" + TimeText(Field(header, kHeaderLength, 6)) + "\t" + author + "\t";
}

std::string VoiceFileLine(char folderLetter, const uint8_t* info) {
    // The file number is 16-bit little-endian in bytes 7 and 8; "%04u" pads it to at least four
    // digits.
    const unsigned number = info[vendor::kVoiceInfoNumber] | (info[vendor::kVoiceInfoNumber + 1] << 8);
    char num[16];
    std::snprintf(num, sizeof num, "%04u", number);
    return std::string("DW_") + folderLetter + num + "\t" + TwoDigits(info[2]) + "." + TwoDigits(info[1]) + ".200" +
           std::to_string(info[0] % 10) + "  " + TwoDigits(info[3]) + ":" + TwoDigits(info[4]) + ":" +
           TwoDigits(info[5]) + "\t";
}

std::string FileNumbersText(int folder, int file) { return std::to_string(folder) + "," + std::to_string(file); }

void TDvrListText::AddFile(const std::string& folderName, int folder, int file, const std::string& line) {
    if (!folderOpen_) {
        text_ += folderName + "\r\n";
        folderOpen_ = true;
    }
    text_ += line + FileNumbersText(folder, file) + "\r\n";
}

void TDvrListText::CloseFolder() {
    if (folderOpen_) text_ += "\r\n";
    folderOpen_ = false;
}

}  // namespace vl::dev
