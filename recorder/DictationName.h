// Dictation names from user text and window titles: one valid file-name
// component inside the dictation folder, never a path of its own.
#pragma once

#include <string>

namespace vlpc {

// The name trimmed of blanks when it is one valid file-name component (no
// separators, no ":" or other characters Windows refuses in names, no "..",
// no device name, no trailing dot, at most 200 characters); otherwise ""
// and reason holds a message in the chosen language.
std::string CleanDictationName(const std::string& text, std::string* reason = nullptr);

// A window title made into a name: characters that cannot be in a name
// become "_", then the rules above; "" when nothing usable is left.
std::string NameFromWindowTitle(const std::string& title);

}  // namespace vlpc
