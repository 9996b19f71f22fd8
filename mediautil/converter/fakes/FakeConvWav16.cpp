// Fake ConvWav16.dll: "_WriteFile" writes the text to the path; 3 for an empty path.
#include <cstdint>
#include <cstring>
#include <fstream>

extern "C" int32_t __stdcall _WriteFile(const char* path, const char* text) {
    if (!path || !*path) return 3;
    std::ofstream(path, std::ios::binary) << (text ? text : "");
    return 0;
}
