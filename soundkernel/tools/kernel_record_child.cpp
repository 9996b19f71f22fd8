// Records through ForceAudio until it is killed: the crash-recovery test's
// victim. Arguments: backup path, "overwrite" or "insert". Recorded sound
// comes from a seam in place of the microphone: sample n is n * 3 + 1.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uAudioMain.h"

namespace {

uint32_t g_recorded = 0;
bool Seam(int16_t* b, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) b[i] = static_cast<int16_t>(g_recorded++ * 3 + 1);
    return true;
}

int32_t Force(int32_t command, int32_t param, vl::SoundFileInfo* info) {
    return vl::ForceAudio(nullptr, command, &param, info);
}
int32_t Text(const std::string& s) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(s.c_str())); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string backup = argv[1];
    const bool insert = std::strcmp(argv[2], "insert") == 0;
    vl::TSyncHelper sync;
    vl::TVLAudioPlayer::SetRecordSeam(Seam);
    vl::SoundFileInfo info{};
    if (Force(vl::PLAYER_SET_BACKUPFILE, Text(backup), &info) != 0) return 3;
    if (insert) {
        const std::string at = "500";
        if (Force(vl::PLAYER_GOTOAUDIOPOS, Text(at), &info) != 0) return 4;
    }
    info.FormatTag = 1;
    info.SampleRate = 11025;
    if (Force(vl::RECORDER_RECORD_SOUNDFILE, insert ? 1 : 0, &info) != 0) return 5;
    std::printf("recording\n");
    std::fflush(stdout);
    for (;;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        vl::PumpMessages();
    }
}
