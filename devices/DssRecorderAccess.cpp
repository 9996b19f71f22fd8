#include "devices/DssRecorderAccess.h"

#include "devices/DvrListText.h"
#include "devices/uVAR.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/libshared/uWorkFile.h"

#include <oleauto.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace vl::dev {

namespace {

using namespace vendor;

// A function of a vendor library that must be there.
template <class F>
F Need(F fn) {
    if (!fn) throw std::runtime_error("vendor function missing");
    return fn;
}

// The longest a library may go on handing out files of one folder.
constexpr int kMaxFilesPerFolder = 0xFFFF;
// Reads in a row that move the transfer no further before a download is
// given up as stalled.
constexpr int kMaxStalledReads = 8;

void EndText(const std::string& target) { SendProgress(target, "-1"); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file written from start to end by one handle.
class TOutFile {
public:
    explicit TOutFile(const std::string& path, bool append = false) {
        h_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         append ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
        if (append) SetFilePointer(h_, 0, nullptr, FILE_END);
    }
    ~TOutFile() { Close(); }
    void Write(const void* data, DWORD size) {
        DWORD put = 0;
        if (!WriteFile(h_, data, size, &put, nullptr) || put != size) throw std::runtime_error("write failed");
    }
    void WriteAt(LONG at, uint32_t value) {
        SetFilePointer(h_, at, nullptr, FILE_BEGIN);
        Write(&value, 4);
    }
    uint32_t Size() const { return GetFileSize(h_, nullptr); }
    void Close() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

std::string FileLine(const TRecorderFamily& family, int folder, const uint8_t* info) {
    if (family.voiceRecorder) return VoiceFileLine(static_cast<char>('A' + folder - 1), info);
    uint8_t header[kHeaderSize] = {};
    if (auto headerInfo = Vendor().decoder.DSSGetHeaderInfoEx) headerInfo(info, header);
    const char* name = reinterpret_cast<const char*>(info);
    return DssFileLine(std::string(name, strnlen(name, kFileInfoSize)), header);
}

// The answer of ReadRecording for a library that does not keep to the size
// it reported: it counts past it, stops counting, or never gets there.
constexpr int32_t kTransferRunaway = -1;

// The blocks of one recording, read until the transfer record says all is
// there; each block goes through convert (when given) and into out.
// 2 when every read answered 2, else the failed read's answer, or
// kTransferRunaway: no more blocks are read than the size reported at the
// open needs, nor more than kMaxStalledReads in a row that move nothing.
int32_t ReadRecording(TRecorderLib& lib, TTransferRecord& transfer, TOutFile& out, const std::string& target,
                      vendor::convpcmFn convert, int32_t& lastConversion) {
    std::vector<uint8_t> block(kBlockSize), work(kWorkAreaSize);
    const uint32_t size = transfer.total;
    const uint32_t maxBlocks = size / kBlockSize + (size % kBlockSize ? 1 : 0);
    uint32_t blocks = 0;
    int stalled = 0;
    while (transfer.total != transfer.done) {
        if (transfer.done > size || blocks >= maxBlocks) return kTransferRunaway;
        const uint32_t before = transfer.done;
        const int32_t read = Need(lib.readFile)(block.data(), &transfer, work.data());
        if (read != kOk) return read;
        ++blocks;
        stalled = transfer.done == before ? stalled + 1 : 0;
        if (stalled >= kMaxStalledReads) return kTransferRunaway;
        if (convert) lastConversion = convert(block.data(), work.data());
        out.Write(block.data(), kBlockSize);
        const double percent = transfer.total ? double(transfer.done) / transfer.total * 100.0 : 100.0;
        SendProgress(target, vl::FormatPercent(percent));
    }
    return kOk;
}

// The file name of path without folder and extension.
std::string Stem(const std::string& path) {
    std::string name = path.substr(vl::FolderOf(path).size());
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int32_t DownloadDss(const TRecorderFamily& family, const std::string& target, int32_t folder, int32_t file) {
    TRecorderLib& lib = family.lib();
    vl::TWorkFile dss;
    if (!dss.CreateBeside(target)) throw std::runtime_error("cannot create the DSS file");
    TTransferRecord transfer{};
    if (Need(lib.openFile)(folder & 0xFF, file & 0xFFFF, kBlockSize, &transfer) != kOk) {
        dss.Discard();
        EndText(target);
        return 1;
    }
    TOutFile out(dss.Path());
    int32_t unused = 0;
    const bool complete = ReadRecording(lib, transfer, out, target, nullptr, unused) == kOk;
    out.Close();
    if (!complete) {
        dss.Discard();
        EndText(target);
        return 3;
    }
    // The recording stays beside the WAV file as DSS file, unless a file of
    // that name is there already: that one is left as it is.
    const std::string kept = vl::FolderOf(target) + Stem(target) + ".DSS";
    const std::string source = !Exists(kept) && dss.MoveToNew(kept) ? kept : dss.Path();
    const int32_t result = DecodeDssFileToWav(source, target);
    EndText(target);
    return result;
}

int32_t DownloadVoice(const TRecorderFamily& family, const std::string& target, int32_t folder, int32_t file) {
    TRecorderLib& lib = family.lib();
    const vendor::convpcmFn convert = Need(Vendor().convpcm);
    vl::TWorkFile raw;  // in the temporary folder, a name of its own
    if (!raw.CreateBeside(GetTempDir() + "DSS1.DSS")) throw std::runtime_error("cannot create the work file");
    TTransferRecord transfer{};
    if (Need(lib.openFile)(folder & 0xFF, file & 0xFFFF, kBlockSize, &transfer) != kOk) {
        EndText(target);
        return 1;
    }
    int32_t conversion = 0;
    TOutFile out(raw.Path());
    const bool complete = ReadRecording(lib, transfer, out, target, convert, conversion) == kOk;
    out.Close();
    if (!complete) {
        EndText(target);
        return 3;
    }
    if (conversion != 0) {
        EndText(target);
        return conversion;
    }
    vl::TWorkFile wav;
    const vl::TSoundHeaderSpec ima{17, 11025, 4, 1};
    if (!wav.CreateBeside(target) || !vl::WriteSoundHeader(wav.Path(), ima) ||
        !vl::AppendAndFix(wav.Path(), raw.Path(), 17) || !wav.MoveToNew(target))
        throw std::runtime_error("cannot write the WAV file");
    EndText(target);
    return 0;
}

}  // namespace

int32_t ListRecorder(const TRecorderFamily& family, HWND window, std::string& text) {
    try {
        TRecorderLib& lib = family.lib();
        if (family.powerUpFirst) {
            uint8_t power = 0;
            if (Need(lib.setComPower)(9, &power) != kOk) Need(lib.closePort)(0);
        }
        uint8_t info1[kDeviceInfoSize] = {}, info2[kDeviceInfoSize] = {};
        if (Need(lib.deviceInfo)(info1, info2) != kOk) return 1;
        Need(lib.initPort)(family.initWithHostWindow ? HostWindow : window, 0);
        const char* names = nullptr;
        if (!family.voiceRecorder && Need(lib.folderNames)(&names) != kOk) return 2;

        TDvrListText list;
        std::vector<uint8_t> info(std::max(kFileInfoSize, kVoiceInfoSize));
        for (int folder = 1; folder <= family.folderCount; ++folder) {
            const std::string name = family.voiceRecorder ? std::string(1, static_cast<char>('A' + folder - 1))
                                                          : FolderNameField(names, folder - 1);
            int32_t count = 0;
            if (Need(lib.fileNum)(folder, &count) != kOk || count == 0) continue;
            std::fill(info.begin(), info.end(), 0);
            if (Need(lib.fileInfoFirst)(folder, info.data()) != kOk) continue;
            list.AddFile(name, folder, 1, FileLine(family, folder, info.data()));
            // File numbers count every call, also those that did not answer 2.
            for (int number = 2; number <= kMaxFilesPerFolder; ++number) {
                std::fill(info.begin(), info.end(), 0);
                const int32_t next = Need(lib.fileInfoNext)(folder, info.data());
                if (next == kNoMoreFiles) break;
                if (next == kOk) list.AddFile(name, folder, number, FileLine(family, folder, info.data()));
            }
            list.CloseFolder();
        }
        text = list.Text();
        return 0;
    } catch (...) {
        return 3;
    }
}

int32_t DownloadRecording(const TRecorderFamily& family, const std::string& target, int32_t folder, int32_t file) {
    try {
        if (target.empty() || Exists(target)) {
            EndText(target);
            return 2;
        }
        return family.voiceRecorder ? DownloadVoice(family, target, folder, file)
                                    : DownloadDss(family, target, folder, file);
    } catch (...) {
        EndText(target);
        return 2;
    }
}

int32_t DeleteRecording(const TRecorderFamily& family, int32_t folder, int32_t file) {
    try {
        return Need(family.lib().deleteFile)(folder & 0xFF, file & 0xFFFF) == kOk ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

int32_t DecodeDssFileToWav(const std::string& source, const std::string& target) {
    const TDssDecoderLib& d = Vendor().decoder;
    bool decoderMade = false;
    try {
        if (target.empty() || Exists(target)) {
            EndText(target);
            return 1;
        }
        vl::TWorkFile wav;
        if (!wav.CreateBeside(target) || !vl::WriteSoundHeader(wav.Path(), 1, 11025))
            throw std::runtime_error("cannot create the WAV file");
        try {
            TOutFile out(wav.Path(), true);
            std::vector<uint8_t> pcm(kPcmBlockSize), work(kWorkAreaSize), info(kHeaderSize);
            Need(d.DSSSetTransWAY)(1);
            int32_t mode = 5;
            Need(d.DSSTransInitDecoder)(&mode);
            decoderMade = true;
            // A source the decoder refuses is a failure, not an empty file.
            if (Need(d.DSSActiveFolder)(vl::FolderOf(source).c_str(), 0) != 0 ||
                Need(d.DSSActiveFile)(source.c_str(), work.data(), info.data()) != 0 ||
                Need(d.DSSTransStartDecoding)() != 0)
                throw std::runtime_error("the decoder refused the file");
            // The first block the decoder hands out is not sound.
            if (Need(d.DSSTransGetPCM)(pcm.data()) != 0) {
                int counter = 0;
                int32_t more = 0;
                do {
                    more = d.DSSTransGetPCM(pcm.data());
                    counter = counter % 100 + 1;
                    if (counter % 10 == 0) SendProgress(target, std::to_string(counter));
                    out.Write(pcm.data(), kPcmBlockSize);
                } while (more != 0);
            }
            decoderMade = false;
            d.DSSTransDestroy ? d.DSSTransDestroy() : 0;
            const uint32_t size = out.Size();
            out.WriteAt(4, size - 8);
            out.WriteAt(40, size - 44);
        } catch (...) {
            wav.Discard();
            throw;
        }
        if (!wav.MoveToNew(target)) throw std::runtime_error("cannot move the WAV file into place");
        EndText(target);
        return 0;
    } catch (...) {
        if (decoderMade && d.DSSTransDestroy) d.DSSTransDestroy();
        EndText(target);
        return 1;
    }
}

bool AssignListText(void* slot, const std::string& text) {
    if (!slot) return false;
    BSTR& s = *static_cast<BSTR*>(slot);
    if (s) SysFreeString(s);
    s = SysAllocStringByteLen(text.data(), static_cast<UINT>(text.size()));
    return s != nullptr;
}

}  // namespace vl::dev
