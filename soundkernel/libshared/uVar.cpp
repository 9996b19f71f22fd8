#include "soundkernel/libshared/uVar.h"

#include <cmath>
#include <vector>

namespace vl {

std::string FormatPercent(double percent) {
    if (!(percent > 0)) return "0";  // also NaN
    if (percent >= 100) return "100";
    return std::to_string(static_cast<int>(std::lround(percent)));
}

std::string MakeProgressText(std::string_view prefix, std::string_view path,
                             std::string_view value) {
    std::string t;
    t.reserve(prefix.size() + path.size() + value.size() + 2);
    t.append(prefix);
    t.push_back('\x01');
    t.append(path);
    t.push_back('\x01');
    t.append(value);
    return t;
}

bool TProgressSender::Send(HWND wnd, const std::string& text) {
    if (text == last_) return false;
    if (text.size() <= 1 || wnd == nullptr) return false;
    // The text is built per call, so any length is sent whole.
    SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    last_ = text;
    return true;
}

bool TProgressSender::SendProgress(HWND wnd, std::string_view path, std::string_view value) {
    return Send(wnd, MakeProgressText(prefix_, path, value));
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string ReadSetting(const char* section, const char* key, const char* def, const char* file) {
    std::vector<char> buf(1024);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(),
                                           static_cast<DWORD>(buf.size()), file);
        if (n + 2 < buf.size()) {
            std::string v(buf.data(), n);
            return Trim(v).empty() ? std::string("0") : v;
        }
        buf.resize(buf.size() * 4);
    }
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int64_t FileSizeOf(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size{};
    BOOL ok = GetFileSizeEx(h, &size);
    CloseHandle(h);
    return ok ? size.QuadPart : -1;
}

}  // namespace vl
