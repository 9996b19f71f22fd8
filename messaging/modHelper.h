// Text helpers of the messaging protocol: trimming, splitting, handle lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlmsg {

// Blanks only, as the protocol trims (tabs stay).
std::string TrimBlanks(const std::string& s);
std::string LowerCase(std::string s);
// Every piece between separators, empty ones included; an empty text gives none.
std::vector<std::string> SplitText(const std::string& s, const std::string& separator);

// A 32-bit number written as decimal text (blanks around it allowed).
std::optional<int32_t> ParseLong(const std::string& s);
// A window handle from a list entry: a plain decimal number, blanks trimmed.
std::optional<uintptr_t> ParseHandle(const std::string& s);
// A handle as the lists hold it: plain decimal, no sign, blank or leading zero.
std::string HandleText(uintptr_t handle);

// "##"-separated handle lists.
std::string AppendHandleEntry(const std::string& list, const std::string& handle);
// Removes one entry equal to the whole handle text (the last one); an entry of
// which the handle is only part stays. Other objects of the thread that
// published the same handle still need their entry.
std::string RemoveHandleEntry(const std::string& list, const std::string& handle);

// Folder text with exactly one trailing backslash.
std::string WithTrailingBackslash(const std::string& folder);

}  // namespace vlmsg
