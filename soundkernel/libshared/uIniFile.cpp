#include "soundkernel/libshared/uIniFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "soundkernel/libshared/uWorkFile.h"

namespace vl {

namespace {

constexpr const char* kBlanks = " \t";

std::string_view Trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

bool SameName(std::string_view a, const std::string& b) {
    return lstrcmpiA(std::string(a).c_str(), b.c_str()) == 0;
}

// One line of the text: [begin, end) without its line end; next is where the next line starts.
struct TLine {
    size_t begin, end, next;
};

std::vector<TLine> LinesOf(const std::string& t) {
    std::vector<TLine> lines;
    for (size_t at = 0; at < t.size();) {
        size_t nl = t.find('\n', at);
        size_t next = nl == std::string::npos ? t.size() : nl + 1;
        size_t end = nl == std::string::npos ? t.size() : nl;
        if (end > at && t[end - 1] == '\r') --end;
        lines.push_back({at, end, next});
        at = next;
    }
    return lines;
}

// The section a line opens ("[name]", blanks around ignored); false for any other line.
bool SectionOf(std::string_view line, std::string_view& name) {
    line = Trimmed(line);
    if (line.empty() || line[0] != '[') return false;
    size_t close = line.rfind(']');
    name = Trimmed(close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1));
    return true;
}

// The key of a line ("key=value" or a bare "key"); false for blank and comment lines.
bool KeyOf(std::string_view line, std::string_view& key, size_t& equals) {
    std::string_view t = Trimmed(line);
    if (t.empty() || t[0] == ';') return false;
    equals = line.find('=');
    key = Trimmed(equals == std::string_view::npos ? line : line.substr(0, equals));
    return !key.empty();
}

bool OneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

bool Valid(const TIniChange& c) {
    std::string_view section = Trimmed(c.section), key = Trimmed(c.key);
    if (section.empty() || key.empty() || !OneLine(c.section) || !OneLine(c.key)) return false;
    if (c.section.find(']') != std::string::npos || key[0] == '[' || key[0] == ';' ||
        c.key.find('=') != std::string::npos)
        return false;
    return !c.value || OneLine(*c.value);
}

void Apply(std::string& t, const TIniChange& c, const std::string& eol) {
    const std::vector<TLine> lines = LinesOf(t);
    auto view = [&](const TLine& l) { return std::string_view(t).substr(l.begin, l.end - l.begin); };
    size_t section = lines.size();
    for (size_t i = 0; i < lines.size() && section == lines.size(); ++i) {
        std::string_view name;
        if (SectionOf(view(lines[i]), name) && SameName(name, c.section)) section = i;
    }
    if (section < lines.size()) {
        size_t last = section;  // the section's last line that is not blank
        for (size_t i = section + 1; i < lines.size(); ++i) {
            const std::string_view line = view(lines[i]);
            std::string_view name, key;
            size_t equals = 0;
            if (SectionOf(line, name)) break;
            if (!Trimmed(line).empty()) last = i;
            if (!KeyOf(line, key, equals) || !SameName(key, c.key)) continue;
            if (!c.value) {
                t.erase(lines[i].begin, lines[i].next - lines[i].begin);
            } else if (equals == std::string_view::npos) {
                t.replace(lines[i].begin, lines[i].end - lines[i].begin, std::string(key) + "=" + *c.value);
            } else {
                const size_t from = lines[i].begin + equals + 1;
                t.replace(from, lines[i].end - from, *c.value);
            }
            return;
        }
        if (!c.value) return;
        const TLine& after = lines[last];
        if (after.next == after.end)  // the file's last line, without a line end
            t.insert(after.end, eol + c.key + "=" + *c.value + eol);
        else
            t.insert(after.next, c.key + "=" + *c.value + eol);
        return;
    }
    if (!c.value) return;
    std::string add;
    if (!t.empty()) add = (t.back() == '\n' ? "" : eol) + eol;
    t += add + "[" + c.section + "]" + eol + c.key + "=" + *c.value + eol;
}

// A reader holds the file for a moment only; one that holds it for longer
// than this makes the write fail.
constexpr int kMoveTries = 100;
constexpr DWORD kMoveRetryMs = 10;

TIniWriteSeam g_seam = nullptr;
void Stage(const char* stage) {
    if (g_seam) g_seam(stage);
}

std::string WithoutLongPrefix(const std::string& p) {
    if (p.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + p.substr(8);
    if (p.rfind("\\\\?\\", 0) == 0) return p.substr(4);
    return p;
}

// Where the file really lies when its name is a symbolic link (or a folder on
// its way is one): the new file must be made there, or moving it into place
// would put a file where the link was and leave the settings elsewhere.
std::string FinalPathOf(const std::string& path) {
    using FinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const auto finalPath = reinterpret_cast<FinalPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!finalPath) return path;  // a system without symbolic links to files
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    char buf[MAX_PATH * 2];
    DWORD n = finalPath(h, buf, sizeof buf, 0);
    CloseHandle(h);
    if (n == 0 || n >= sizeof buf) return path;
    return WithoutLongPrefix(std::string(buf, n));
}

// The turn of one writer of a file among all processes: a named mutex per
// file (its name a hash of the path, which may be longer than a name may be).
// A writer that was killed gives up its turn with its end.
class TWriteTurn {
public:
    explicit TWriteTurn(const std::string& path) {
        std::string upper = path;
        CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : upper) h = (h ^ (c == '/' ? '\\' : c)) * 1099511628211ull;
        char name[64];
        std::snprintf(name, sizeof name, "VerolanIniWrite.%016llx", static_cast<unsigned long long>(h));
        mutex_ = CreateMutexA(nullptr, FALSE, name);
        if (!mutex_) return;
        DWORD r = WaitForSingleObject(mutex_, kWaitMs);
        owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        if (!owned_) SetLastError(ERROR_BUSY);
    }
    ~TWriteTurn() {
        if (owned_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    TWriteTurn(const TWriteTurn&) = delete;
    TWriteTurn& operator=(const TWriteTurn&) = delete;
    bool Owned() const { return owned_; }

private:
    // A writer holds its turn for one small file's read and write.
    static constexpr DWORD kWaitMs = 30000;
    HANDLE mutex_ = nullptr;
    bool owned_ = false;
};

// The file as it is now; empty (and true returned) when there is none.
bool ReadCurrent(const std::string& path, std::string& text) {
    text.clear();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    char buf[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr) != FALSE) && got > 0) text.append(buf, got);
    DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return ok;
}

// Writes text into the (empty) work file, every byte on the disk before it returns.
bool WriteWhole(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    constexpr size_t kBlock = 4096;
    bool ok = true;
    for (size_t at = 0; ok && at < text.size();) {
        const DWORD n = static_cast<DWORD>(std::min(kBlock, text.size() - at));
        DWORD put = 0;
        ok = WriteFile(h, text.data() + at, n, &put, nullptr) != FALSE;
        if (ok && put < n) {
            SetLastError(ERROR_DISK_FULL);
            ok = false;
        }
        at += put;
        if (ok && at < text.size()) Stage("partly written");
    }
    // A disk that allocates late says it is full only here.
    if (ok) ok = FlushFileBuffers(h) != FALSE;
    DWORD error = GetLastError();
    if (!CloseHandle(h) && ok) {
        ok = false;
        error = GetLastError();
    }
    SetLastError(error);
    return ok;
}

// Moves the work file over the settings file. A reader that has the file
// open for the moment (the profile functions of any program) keeps it from
// being replaced: the move is tried again while that lasts.
bool MoveInPlace(TWorkFile& work, const std::string& target) {
    for (int tries = 0;; ++tries) {
        if (work.MoveOnto(target)) return true;
        DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || tries >= kMoveTries) return false;
        Sleep(kMoveRetryMs);
        SetLastError(error);
    }
}

}  // namespace

bool ApplyIniChanges(std::string& text, const std::vector<TIniChange>& changes) {
    // A file of 16-bit characters is not written byte-wise.
    if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        return false;
    if (!std::all_of(changes.begin(), changes.end(), Valid)) return false;
    size_t nl = text.find('\n');
    const std::string eol = nl != std::string::npos && (nl == 0 || text[nl - 1] != '\r') ? "\n" : "\r\n";
    for (const TIniChange& c : changes) Apply(text, c, eol);
    return true;
}

std::string IniFilePath(const std::string& name) {
    if (name.find_first_of("\\/") != std::string::npos) return name;
    char dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return name;
    return std::string(dir, n) + "\\" + name;
}

bool WriteIniValues(const std::string& name, const std::vector<TIniChange>& changes) {
    const std::string path = IniFilePath(name);
    TWriteTurn turn(path);
    if (!turn.Owned()) return false;
    std::string text;
    if (!ReadCurrent(path, text)) return false;
    const std::string old = text;
    if (!ApplyIniChanges(text, changes)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (text == old) return true;  // nothing changes: nothing is written
    const std::string target = FinalPathOf(path);
    // A write-protected file is not replaced (moving over it would succeed).
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    TWorkFile work;
    if (!work.CreateBeside(target)) return false;
    Stage("created");
    if (!WriteWhole(work.Path(), text) || (Stage("written"), !MoveInPlace(work, target))) {
        DWORD error = GetLastError();
        work.Discard();
        SetLastError(error);
        return false;
    }
    Stage("replaced");
    return true;
}

bool WriteIniValue(const std::string& name, const std::string& section, const std::string& key, const char* value) {
    TIniChange c{section, key, std::nullopt};
    if (value) c.value = value;
    return WriteIniValues(name, {c});
}

void SetIniWriteSeam(TIniWriteSeam seam) { g_seam = seam; }

}  // namespace vl
