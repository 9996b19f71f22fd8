/*
 * Turns user text or a window title into one dictation file name, or refuses it.
 * CleanDictationName trims blanks and checks its rules in a fixed order; the first rule broken
 * gives "" and a reason in the chosen language. NameFromWindowTitle first repairs the title and
 * then runs the same checks.
 */
#include "recorder/DictationName.h"

#include "recorder/ApiSupport.h"
#include "recorder/modText.h"

namespace vlpc {

namespace {
constexpr size_t kMaxNameLength = 200;  // leaves room for the folder within MAX_PATH on most folders

// Control characters below 32 count as bad, so tabs and line breaks are refused along with the
// separators.
bool BadChar(unsigned char c) {
    return c < 32 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
}

bool IsDeviceName(const std::string& name) {
    // Windows treats these as devices whatever extension follows.
    std::string base = UpperCase(TrimBlanks(name.substr(0, name.find('.'))));
    static const char* devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* d : devices)
        if (base == d) return true;
    // Exactly four characters, COM0 to COM9 and LPT0 to LPT9, so "COM10" passes.
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
        base[3] <= '9')
        return true;
    return false;
}

// Always returns "" so callers can return it directly; the quoted name follows the message on its
// own line.
std::string Refuse(std::string* reason, const std::string& name, const char* de, const char* en) {
    if (reason) *reason = std::string(IsGerman() ? de : en) + "\r\n\"" + name + "\"";
    return "";
}
}  // namespace

std::string CleanDictationName(const std::string& text, std::string* reason) {
    std::string name = TrimBlanks(text);
    if (name.empty()) return Refuse(reason, name, "Der Name ist leer.", "The name is empty.");
    for (unsigned char c : name)
        if (BadChar(c))
            return Refuse(reason, name,
                          "Der Name darf keine Pfadangabe und keines der Zeichen \\ / : * ? \" < > | enthalten.",
                          "The name must not be a path nor contain any of the characters \\ / : * ? \" < > |.");
    // BadChar ran on a name already known not to be empty, so back() is valid here.
    if (Contains(name, "..") || name.back() == '.')
        return Refuse(reason, name, "Der Name darf kein \"..\" enthalten und nicht mit einem Punkt enden.",
                      "The name must not contain \"..\" nor end with a dot.");
    if (IsDeviceName(name))
        return Refuse(reason, name, "Dieser Name ist unter Windows einem Gerät vorbehalten.",
                      "This name is reserved for a device by Windows.");
    if (name.size() > kMaxNameLength)
        return Refuse(reason, name, "Der Name ist zu lang.", "The name is too long.");
    return name;
}

std::string NameFromWindowTitle(const std::string& title) {
    std::string name;
    for (unsigned char c : title) name += BadChar(c) ? '_' : static_cast<char>(c);
    // Each pass searches again from the front, so "...." becomes "_.." and then "__", and "..."
    // becomes "_.", whose dot goes below.
    for (size_t p = name.find(".."); p != std::string::npos; p = name.find(".."))
        name = name.substr(0, p) + "_" + name.substr(p + 2);
    name = TrimBlanks(name);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // TrimBlanks removes blanks only, so a cut that ends on a dot makes the check below return "".
    if (name.size() > kMaxNameLength) name = TrimBlanks(name.substr(0, kMaxNameLength));
    return CleanDictationName(name);
}

}  // namespace vlpc
