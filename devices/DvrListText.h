// The text of a pocket recorder's folder and file list: folder names, the
// file lines of each family and the folder and file numbers the caller picks
// a recording by. Plain functions over the records the vendor libraries fill.
#pragma once

#include <cstdint>
#include <string>

namespace vl::dev {

// The 8-character folder name number index (0-based) of the folder-name text
// (shorter when the text ends early).
std::string FolderNameField(const char* text, int index);

// Families 0 and 1: name TAB "dd.mm.yy hh:mm:ss" TAB "hh:mm:ss" TAB author
// TAB, from the header record the decoder library fills.
std::string DssFileLine(const std::string& name, const uint8_t* header);

// Family 2: "DW_" letter number (four digits at least) TAB
// "dd.mm.200y  hh:mm:ss" TAB, from the voice file information.
std::string VoiceFileLine(char folderLetter, const uint8_t* info);

// "1,1", "2,14": the numbers a list line ends with.
std::string FileNumbersText(int folder, int file);

// Collects the list: a folder's name line comes before its first file, an
// empty line closes it; folders without files leave no trace.
class TDvrListText {
public:
    void AddFile(const std::string& folderName, int folder, int file, const std::string& line);
    void CloseFolder();
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool folderOpen_ = false;
};

}  // namespace vl::dev
