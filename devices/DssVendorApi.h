// The functions the pocket recorders' vendor libraries and the DSS decoder
// library export, and the records they fill, as this library calls them.
// Every recorder-library call answers 2 for success; the decoder calls answer
// 0. The fakes of the tests export the same functions.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vl::dev::vendor {

constexpr int32_t kOk = 2;            // a recorder-library call succeeded
constexpr int32_t kNoMoreFiles = 8;   // ...GetFileInfoNext: past the last file
constexpr int32_t kBlockSize = 512;   // bytes of one transfer block
constexpr int32_t kPcmBlockSize = 528;  // bytes of one decoded PCM block

// File information of families 0 and 1: the file name, zero-terminated, at
// the start; the rest belongs to the library (the decoder reads it).
constexpr int kFileInfoSize = 256;
// Header record that DSSGetHeaderInfoEx fills: the author (16 characters) at
// byte 1, the length hhmmss at byte 30, the date yymmdd at byte 36 and the
// time hhmmss at byte 42.
constexpr int kHeaderSize = 256;
constexpr int kHeaderAuthor = 1, kHeaderLength = 30, kHeaderDate = 36, kHeaderTime = 42;
// File information of family 2: year digit, month, day, hours, minutes,
// seconds in bytes 0 to 5, the 16-bit file number at byte 7.
constexpr int kVoiceInfoSize = 64;
constexpr int kVoiceInfoNumber = 7;

// Transfer record of a download: the size of the recording and the bytes
// read so far; the download runs while they differ.
struct TTransferRecord {
    uint32_t total;
    uint32_t done;
    uint8_t reserved[56];
};
constexpr int kWorkAreaSize = 4096;
constexpr int kDeviceInfoSize = 256;

// "DSSCORE.DLL"
using DSSGetHeaderInfoExFn = int32_t(WINAPI*)(const void* fileInfo, void* header);
using DSSSetTransWAYFn = int32_t(WINAPI*)(int32_t way);
using DSSTransInitDecoderFn = int32_t(WINAPI*)(int32_t* mode);
using DSSActiveFolderFn = int32_t(WINAPI*)(const char* folder, int32_t flags);
using DSSActiveFileFn = int32_t(WINAPI*)(const char* path, void* work, void* info);
using DSSTransStartDecodingFn = int32_t(WINAPI*)();
using DSSTransGetPCMFn = int32_t(WINAPI*)(void* buffer);
using DSSTransDestroyFn = int32_t(WINAPI*)();
// "sadpcm.dll": converts one transfer block in place.
using convpcmFn = int32_t(WINAPI*)(void* buffer, void* work);

// Shapes shared by the three recorder libraries ("DSXUSB.DLL",
// "DSSUSB1.DLL", "VVRUSB.DLL").
using InitPortFn = int32_t(WINAPI*)(HWND window, int32_t flags);
using DeviceInfoFn = int32_t(WINAPI*)(void* info1, void* info2);
using ClosePortFn = int32_t(WINAPI*)(int32_t flags);
using FolderNamesFn = int32_t(WINAPI*)(const char** text);
using FileNumFn = int32_t(WINAPI*)(int32_t folder, int32_t* count);
using FileInfoFn = int32_t(WINAPI*)(int32_t folder, void* info);
using OpenFileFn = int32_t(WINAPI*)(int32_t folder, int32_t file, int32_t blockSize, TTransferRecord* transfer);
using ReadFileFn = int32_t(WINAPI*)(void* buffer, TTransferRecord* transfer, void* work);
using DeleteFileFn = int32_t(WINAPI*)(int32_t folder, int32_t file);
using SetComPowerFn = int32_t(WINAPI*)(int32_t mode, uint8_t* state);

// The message the recorder library posts to the window given to
// DSXInitUSBPort for each key: wParam the key, bit 0x8000 its release.
constexpr UINT RecorderKeyMessage = WM_USER + 1;

}  // namespace vl::dev::vendor
