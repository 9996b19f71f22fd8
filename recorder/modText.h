// Small text helpers of the recorder (8-bit Windows-1252 texts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vlpc {

std::string TrimBlanks(std::string_view s);  // blanks and tabs at both ends
std::string LowerCase(std::string_view s);   // ANSI case rules (umlauts too)
std::string UpperCase(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view s, std::string_view tail);
bool Contains(std::string_view s, std::string_view part);
// Parts of s between every occurrence of sep (exact), empty parts kept.
std::vector<std::string> SplitText(std::string_view s, std::string_view sep);

// Path without its extension replaced by ext (".bmp"); a path without an
// extension gets ext appended. Only the last name component is looked at.
std::string ReplaceExtension(const std::string& path, const std::string& ext);
std::string FileNameOf(const std::string& path);   // text after the last "\" or "/"
std::string FolderOf(const std::string& path);     // text before it ("" when none)
std::string StripTrailingBackslash(std::string s);

// Numbers as the user's regional settings write and read them (decimal comma
// under German settings): the format the sound kernel parses.
std::string FormatRegionalNumber(double v);
// Reads a number written either way; 0 when the text holds none.
double ParseNumber(std::string_view s);
// Leading integer of a text as the runtime's Val would read it (0 for none).
long ParseLong(std::string_view s);

}  // namespace vlpc
