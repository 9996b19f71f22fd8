// Opening a 60-minute GSM 6.10 dictation (command 1) and going to its end
// (command 7) through the kernel's exports, as the recorder does; plain, and
// with an instruction part and markers to cut out. Prints
// milliseconds (best of five); asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uAudioMain.h"

namespace {

using TForce = int32_t(__stdcall*)(HWND, int32_t, int32_t*, vl::SoundFileInfo*);
using TReturn = int32_t(__stdcall*)(int32_t, int32_t*, double*, char**, vl::SoundFileInfo*);

// Passes the string's address, cast to the 32-bit slot value the kernel's commands take; the
// string must stay alive until the command returns.
int32_t Slot(const std::string& s) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(s.c_str())); }

// 60 minutes of GSM 6.10 at 11025 Hz: whole 65-byte blocks of coded sound.
std::string MakeGsmDictation(const char* name) {
    // Builds the file in place: a format-49 header at 11025 Hz, then coded sound appended block by
    // block through the stream.
    const std::string path = vl::test::Here(name);
    vl::WriteSoundHeader(path, 49, 11025);
    // The stream wants a host that lends it a marker table; a zeroed table of kMarkerTableBytes
    // bytes is enough here.
    struct Host : vl::IUAFHost {
        uint8_t table[vl::kMarkerTableBytes] = {};
        uint8_t* MarkerTable() override { return table; }
    } host;
    vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
    const uint32_t block = s.BlockSize(8192);
    std::vector<int16_t> pcm(block / 2);
    // A sine of amplitude 6000 advancing 0.25 radians per sample (about 25 samples per period), so
    // the coder gets sound rather than silence.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(6000 * std::sin(i * 0.25));
    // Seeks past the header so that every WriteConverted call appends.
    s.Seek(s.Size());
    // 22050 bytes is one second of 16-bit input at 11025 Hz, so 3600 seconds are written in whole
    // blocks; with an 8192-byte block that would be 9689 writes.
    for (int b = 0; b < static_cast<int>(3600.0 * 22050 / block); ++b) s.WriteConverted(pcm.data(), block);
    // Writes out what is still pending before the stream is destroyed at the end of this scope.
    s.FlushWriteTail();
    return path;
}

// The dictation with a 30-second PCM instruction part and a marker block
// behind its sound, as a dictation the recorder has closed.
std::string WithPartAndMarkers(const std::string& from, const char* name) {
    const std::string path = vl::test::Here(name);
    CopyFileA(from.c_str(), path.c_str(), FALSE);
    const std::string partPath = vl::test::Here("seek_part.wav");
    // The part starts as a PCM (format 1) header. Its RIFF size at offset 4 and data size at
    // offset 40 are then patched, which assumes a 44-byte header.
    vl::WriteSoundHeader(partPath, 1, 11025);
    std::vector<uint8_t> part = vl::test::ReadAll(partPath);
    // 30 seconds of 16-bit sound at 11025 Hz is 661500 bytes, filled with 0x11.
    const uint32_t data = 30 * 22050;
    part.resize(part.size() + data, 0x11);
    const uint32_t riff = static_cast<uint32_t>(part.size() - 8);
    std::memcpy(&part[4], &riff, 4);
    std::memcpy(&part[40], &data, 4);
    // The marker block is the 8-byte marker id followed by a table of bytes 1, 2, 3, ….
    part.insert(part.end(), vl::kMarkerId, vl::kMarkerId + 8);
    for (int i = 0; i < vl::kMarkerTableBytes; ++i) part.push_back(static_cast<uint8_t>(i + 1));
    // FILE_APPEND_DATA puts the part and markers after the copied GSM sound.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, part.data(), static_cast<DWORD>(part.size()), &put, nullptr);
    CloseHandle(h);
    DeleteFileA(partPath.c_str());
    return path;
}

}  // namespace

int main() {
    vl::test::TLibrary dll("VLTSound.dll");
    const auto force = dll.Get<TForce>("ForceAudio");
    const auto query = dll.Get<TReturn>("ReturnAudio");
    if (!force || !query) {
        std::fprintf(stderr, "VLTSound.dll or ForceAudio not found\n");
        return 1;
    }
    const std::string plain = MakeGsmDictation("seek_60min_gsm.wav");
    const std::string withPart = WithPartAndMarkers(plain, "seek_60min_gsm_part.wav");
    // Each file is opened, sent to its end and closed five times; only the fastest open and the
    // fastest go-to are kept.
    for (const std::string& path : {plain, withPart}) {
        vl::SoundFileInfo info{};
        double bestOpen = 1e30, bestGoto = 1e30, seconds = 0, reached = 0;
        for (int run = 0; run < 5; ++run) {
            int32_t slot = Slot(path);
            double t0 = vl::test::Now();
            if (force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info) != 0) {
                std::fprintf(stderr, "open failed\n");
                return 1;
            }
            double t1 = vl::test::Now();
            char end[32];
            // The end position is the duration in whole milliseconds as text; a 3600 s file gives
            // "3600000".
            std::snprintf(end, sizeof end, "%.0f", info.Duration * 1000);
            const std::string endText = end;
            slot = Slot(endText);
            force(nullptr, vl::PLAYER_GOTOAUDIOPOS, &slot, &info);
            double t2 = vl::test::Now();
            seconds = info.Duration;
            // Reads back the position actually reached after the go-to, in the unit the printout
            // labels as milliseconds.
            query(vl::AM_QUERY_POSITION, nullptr, &reached, nullptr, &info);
            int32_t none = 0;
            force(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, &info);
            bestOpen = std::min(bestOpen, t1 - t0);
            bestGoto = std::min(bestGoto, t2 - t1);
        }
        std::printf("60-minute GSM 6.10 dictation%s (%.1f MB, %.0f s): open %.2f ms, go to the end %.2f ms "
                    "(best of 5; position reached %.0f ms)\n",
                    path == plain ? "" : " with a 30 s instruction part and markers", vl::FileSizeOf(path) / 1e6,
                    seconds, bestOpen * 1000, bestGoto * 1000, reached);
    }
    // Removes each dictation and any file of the same name with the .VFM extension.
    for (const std::string& path : {plain, withPart}) {
        DeleteFileA(path.c_str());
        DeleteFileA(vl::ChangeFileExt(path, ".VFM").c_str());
    }
    return 0;
}
