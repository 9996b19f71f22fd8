// Stand-ins for the pocket recorders' vendor libraries and the DSS decoder:
// one source, built into one DLL per library, each exporting its library's
// functions (see the .def files) and the script functions. A test reaches
// the very instance the device library loaded through GetModuleHandle and
// scripts the recorder behind it: folders, files, sizes, forced answers and
// an unplug in the middle of a download.
#include "devices/DssVendorApi.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace vl::dev::vendor;

namespace {

struct TFakeFile {
    int folder = 1;
    std::string name;
    int32_t size = 0;
    bool unreadable = false;     // the library answers 5 for it in a listing
    std::string header;          // header record bytes 0..47
    uint8_t voice[16] = {};      // family 2 file information
    int32_t number = 0;
};

struct TState {
    std::vector<TFakeFile> files;
    std::string folderNames = "FOLDER_AFOLDER_BFOLDER_CFOLDER_DFOLDER_E";
    std::map<std::string, int32_t> forced;
    std::map<std::string, int32_t> calls;
    int32_t readsBeforeUnplug = -1;
    // How far each read moves the transfer record (negative: as the
    // recording needs; a library that miscounts moves it by this many bytes).
    int32_t bytesPerRead = -1;
    HWND keyWindow = nullptr;
    // listing
    int listFolder = 0;
    size_t listNext = 0;
    // download
    const TFakeFile* open = nullptr;
    // decoder
    std::vector<uint8_t> dss;
    size_t frame = 0;
    std::string activeFolder;
} g;

// Counts the call; true with the forced answer when the script set one.
bool Forced(const char* fn, int32_t& answer) {
    ++g.calls[fn];
    auto it = g.forced.find(fn);
    if (it == g.forced.end()) return false;
    answer = it->second;
    return true;
}
#define FORCED(fn)                          \
    do {                                    \
        int32_t forced_ = 0;                \
        if (Forced(fn, forced_)) return forced_; \
    } while (0)

std::vector<const TFakeFile*> FilesOf(int folder) {
    std::vector<const TFakeFile*> out;
    for (const auto& f : g.files)
        if (f.folder == folder) out.push_back(&f);
    return out;
}

// The recording's bytes: a pattern the tests can predict.
uint8_t ByteOf(const TFakeFile& f, uint32_t at) { return static_cast<uint8_t>(at * 7 + f.number * 13); }

int32_t FileInfo(int32_t folder, void* info, bool first) {
    if (first) {
        g.listFolder = folder;
        g.listNext = 0;
    }
    const auto files = FilesOf(folder);
    if (folder != g.listFolder || g.listNext >= files.size()) return first ? 0 : kNoMoreFiles;
    const TFakeFile& f = *files[g.listNext++];
    auto* b = static_cast<uint8_t*>(info);
    if (f.unreadable) return 5;
    std::memset(b, 0, kFileInfoSize);
    // Families 0 and 1: the name, then the header the decoder reads back.
    std::strncpy(reinterpret_cast<char*>(b), f.name.c_str(), 63);
    std::memcpy(b + 64, f.header.data(), std::min<size_t>(f.header.size(), 48));
    return kOk;
}

int32_t VoiceInfo(int32_t folder, void* info, bool first) {
    uint8_t record[kFileInfoSize] = {};
    const int32_t r = FileInfo(folder, record, first);
    if (r == kOk) {
        std::memset(info, 0, kVoiceInfoSize);
        std::memcpy(info, FilesOf(folder)[g.listNext - 1]->voice, 16);
    }
    return r;
}

int32_t OpenRecording(int32_t folder, int32_t file, int32_t blockSize, TTransferRecord* t) {
    const auto files = FilesOf(folder);
    if (file < 1 || static_cast<size_t>(file) > files.size() || blockSize != kBlockSize) return 0;
    g.open = files[file - 1];
    t->total = static_cast<uint32_t>(g.open->size);
    t->done = 0;
    return kOk;
}

int32_t ReadBlock(void* buffer, TTransferRecord* t, void*) {
    if (!g.open || t->done >= t->total) return 0;
    if (g.readsBeforeUnplug == 0) return 0;  // the recorder is gone
    if (g.readsBeforeUnplug > 0) --g.readsBeforeUnplug;
    auto* b = static_cast<uint8_t*>(buffer);
    const uint32_t n = std::min<uint32_t>(kBlockSize, t->total - t->done);
    for (uint32_t i = 0; i < kBlockSize; ++i) b[i] = i < n ? ByteOf(*g.open, t->done + i) : 0;
    if (g.bytesPerRead < 0) {
        t->done += n;
        return kOk;
    }
    // A miscounting library: a caller that reads on and on is stopped here,
    // after 4 MB, before it fills the disk.
    if (g.calls["ReadBlock"]++ >= 8192) return 0;
    t->done += static_cast<uint32_t>(g.bytesPerRead);
    return kOk;
}

int32_t DeleteRecording(int32_t folder, int32_t file) {
    const auto files = FilesOf(folder);
    if (file < 1 || static_cast<size_t>(file) > files.size()) return 0;
    const TFakeFile* gone = files[file - 1];
    g.files.erase(std::find_if(g.files.begin(), g.files.end(), [&](const TFakeFile& f) { return &f == gone; }));
    return kOk;
}

}  // namespace

extern "C" {

// ---- script ------------------------------------------------------------

void WINAPI FakeReset() {
    g = TState{};
}

// A recording in folder (1..): name, size in bytes (negative: an entry the
// library cannot read in a listing), and its fields: for families 0 and 1
// "author|yymmdd|hhmmss|length hhmmss", for family 2
// "number,year digit,month,day,hours,minutes,seconds".
void WINAPI FakeAddFile(int32_t folder, const char* name, int32_t size, const char* fields) {
    TFakeFile f;
    f.folder = folder;
    f.name = name ? name : "";
    f.unreadable = size < 0;
    f.size = size < 0 ? 0 : size;
    f.number = static_cast<int32_t>(g.files.size()) + 1;
    std::string s = fields ? fields : "";
    if (s.find('|') != std::string::npos) {
        std::string author = s.substr(0, s.find('|'));
        s = s.substr(s.find('|') + 1);
        char date[8] = {}, time[8] = {}, length[8] = {};
        std::sscanf(s.c_str(), "%6[^|]|%6[^|]|%6s", date, time, length);
        f.header.assign(48, ' ');
        f.header.replace(kHeaderAuthor, std::min<size_t>(16, author.size()), author.substr(0, 16));
        f.header.replace(kHeaderLength, 6, length);
        f.header.replace(kHeaderDate, 6, date);
        f.header.replace(kHeaderTime, 6, time);
    } else {
        int v[7] = {};
        std::sscanf(s.c_str(), "%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
        f.number = v[0];
        for (int i = 0; i < 6; ++i) f.voice[i] = static_cast<uint8_t>(v[i + 1]);
        f.voice[kVoiceInfoNumber] = static_cast<uint8_t>(v[0]);
        f.voice[kVoiceInfoNumber + 1] = static_cast<uint8_t>(v[0] >> 8);
    }
    g.files.push_back(f);
}

void WINAPI FakeFolderNames(const char* text) { g.folderNames = text ? text : ""; }

// Every later call of function answers answer.
void WINAPI FakeAnswer(const char* function, int32_t answer) { g.forced[function] = answer; }

// The recorder is unplugged after that many blocks of the next download.
void WINAPI FakeUnplugAfter(int32_t blocks) { g.readsBeforeUnplug = blocks; }

// From now on each read moves the transfer record by bytes (negative: as it should).
void WINAPI FakeBytesPerRead(int32_t bytes) { g.bytesPerRead = bytes; }

int32_t WINAPI FakeCalls(const char* function) { return g.calls[function]; }

int32_t WINAPI FakeFileCount(int32_t folder) { return static_cast<int32_t>(FilesOf(folder).size()); }

HWND WINAPI FakePortWindow() { return g.keyWindow; }

// The recorder's key: posted to the window its port was opened with.
BOOL WINAPI FakeKey(int32_t key) { return PostMessageA(g.keyWindow, RecorderKeyMessage, key, 0); }

// ---- the recorder libraries ------------------------------------------
// Each library names its functions its own way; a function of one role
// behaves the same in every library, and the script knows it by its name.

#define FAKE_INIT_PORT(name) \
    int32_t WINAPI name(HWND w, int32_t) { FORCED(#name); g.keyWindow = w; return kOk; }
#define FAKE_DEVICE_INFO(name) \
    int32_t WINAPI name(void*, void*) { FORCED(#name); return kOk; }
#define FAKE_CLOSE_PORT(name) \
    int32_t WINAPI name(int32_t) { FORCED(#name); return kOk; }
#define FAKE_FOLDER_NAMES(name) \
    int32_t WINAPI name(const char** text) { FORCED(#name); *text = g.folderNames.c_str(); return kOk; }
#define FAKE_FILE_NUM(name) \
    int32_t WINAPI name(int32_t folder, int32_t* n) { FORCED(#name); *n = static_cast<int32_t>(FilesOf(folder).size()); return kOk; }
// The listing of a folder: reader is FileInfo or VoiceInfo, first true for the first entry.
#define FAKE_FILE_INFO(name, reader, first) \
    int32_t WINAPI name(int32_t folder, void* info) { FORCED(#name); return reader(folder, info, first); }
#define FAKE_OPEN_FILE(name) \
    int32_t WINAPI name(int32_t folder, int32_t file, int32_t block, TTransferRecord* t) { FORCED(#name); return OpenRecording(folder, file, block, t); }
#define FAKE_READ_FILE(name) \
    int32_t WINAPI name(void* b, TTransferRecord* t, void* w) { FORCED(#name); return ReadBlock(b, t, w); }
#define FAKE_DELETE_FILE(name) \
    int32_t WINAPI name(int32_t folder, int32_t file) { FORCED(#name); return DeleteRecording(folder, file); }

// ---- "DSXUSB.DLL" ------------------------------------------------------

FAKE_INIT_PORT(DSXInitUSBPort)
FAKE_DEVICE_INFO(DSXGetDeviceInfo)
FAKE_CLOSE_PORT(DSXCloseUSBPort)
FAKE_FOLDER_NAMES(DSXGetFolderName)
FAKE_FILE_NUM(DSXGetFileNum)
FAKE_FILE_INFO(DSXGetFileInfoFirst, FileInfo, true)
FAKE_FILE_INFO(DSXGetFileInfoNext, FileInfo, false)
FAKE_OPEN_FILE(DSXOpenFile)
FAKE_READ_FILE(DSXReadFile)
FAKE_DELETE_FILE(DSXDeleteFile)
int32_t WINAPI DSXSetCOMPower(int32_t, uint8_t* state) { FORCED("DSXSetCOMPower"); *state = 1; return kOk; }

// ---- "DSSUSB1.DLL" -----------------------------------------------------

FAKE_INIT_PORT(InitUSBPortEx)
FAKE_DEVICE_INFO(GetDeviceInfo)
FAKE_FOLDER_NAMES(GetFolderInfo)
FAKE_FILE_NUM(GetDSSFileNum)
FAKE_FILE_INFO(GetDSSFileInfoFirst, FileInfo, true)
FAKE_FILE_INFO(GetDSSFileInfoNext, FileInfo, false)
FAKE_OPEN_FILE(OpenDS1File)
FAKE_READ_FILE(ReadDS1File)
FAKE_DELETE_FILE(DeleteDS1File)

// ---- "VVRUSB.DLL" ------------------------------------------------------

FAKE_INIT_PORT(VVRInitUSBPort)
FAKE_DEVICE_INFO(VVRGetDeviceInfo)
FAKE_CLOSE_PORT(VVRCloseUSBPort)
FAKE_FILE_NUM(VVRGetFileNum)
int32_t WINAPI VVRGetPictureFileInfoFirst(int32_t, void*) { FORCED("VVRGetPictureFileInfoFirst"); return 0; }
int32_t WINAPI VVRGetPictureFileInfoNext(int32_t, void*) { FORCED("VVRGetPictureFileInfoNext"); return kNoMoreFiles; }
FAKE_FILE_INFO(VVRGetVoiceFileInfoFirst, VoiceInfo, true)
FAKE_FILE_INFO(VVRGetVoiceFileInfoNext, VoiceInfo, false)
FAKE_OPEN_FILE(VVROpenFile)
FAKE_READ_FILE(VVRReadFile)
FAKE_DELETE_FILE(VVRDeleteFile)

// ---- "sadpcm.dll" ------------------------------------------------------

// Turns a transfer block into two IMA ADPCM blocks of 256 bytes (a block
// header with predictor, step index 0..88 and a zero byte, then nibbles).
int32_t WINAPI convpcm(void* buffer, void*) {
    FORCED("convpcm");
    auto* b = static_cast<uint8_t*>(buffer);
    for (int half = 0; half < 2; ++half) {
        uint8_t* block = b + half * 256;
        block[2] = static_cast<uint8_t>(block[2] % 89);
        block[3] = 0;
    }
    return 0;
}

// ---- "DSSCORE.DLL" -----------------------------------------------------

int32_t WINAPI DSSGetHeaderInfoEx(const void* fileInfo, void* header) {
    FORCED("DSSGetHeaderInfoEx");
    std::memset(header, 0, kHeaderSize);
    std::memcpy(header, static_cast<const uint8_t*>(fileInfo) + 64, 48);
    return 0;
}
int32_t WINAPI DSSSetTransWAY(int32_t) { FORCED("DSSSetTransWAY"); return 0; }
int32_t WINAPI DSSTransInitDecoder(int32_t* mode) { FORCED("DSSTransInitDecoder"); return *mode == 5 ? 0 : 1; }
int32_t WINAPI DSSActiveFolder(const char* folder, int32_t) { FORCED("DSSActiveFolder"); g.activeFolder = folder ? folder : ""; return 0; }
int32_t WINAPI DSSActiveFile(const char* path, void*, void*) {
    FORCED("DSSActiveFile");
    std::ifstream f(path, std::ios::binary);
    if (!f) return 1;
    g.dss.assign(std::istreambuf_iterator<char>(f), {});
    g.frame = 0;
    return 0;
}
int32_t WINAPI DSSTransStartDecoding() { FORCED("DSSTransStartDecoding"); return 0; }
// One 528-byte PCM block per 512-byte DSS block; nonzero while more follow.
int32_t WINAPI DSSTransGetPCM(void* buffer) {
    FORCED("DSSTransGetPCM");
    const size_t frames = g.dss.size() / kBlockSize;
    auto* pcm = static_cast<int16_t*>(buffer);
    for (int i = 0; i < kPcmBlockSize / 2; ++i)
        pcm[i] = g.frame < frames ? static_cast<int16_t>((g.dss[g.frame * kBlockSize + i] - 128) * 64) : 0;
    ++g.frame;
    return g.frame < frames ? 1 : 0;
}
int32_t WINAPI DSSTransDestroy() { FORCED("DSSTransDestroy"); g.dss.clear(); return 0; }

}  // extern "C"
