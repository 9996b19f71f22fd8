// Writes one key of a settings file and stops for good at one stage of the
// write, so that the test can kill it there. Arguments: file, stage (as the
// write seam names it), marker file (made when the stage is reached),
// section, key, value.
#include <windows.h>

#include <string>

#include "soundkernel/libshared/uIniFile.h"

namespace {

std::string g_stage, g_marker;

void StopAt(const char* stage) {
    if (g_stage != stage) return;
    HANDLE h = CreateFileA(g_marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(h);
    for (;;) Sleep(INFINITE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) return 2;
    g_stage = argv[2];
    g_marker = argv[3];
    vl::SetIniWriteSeam(StopAt);
    return vl::WriteIniValue(argv[1], argv[4], argv[5], argv[6]) ? 0 : 1;
}
