#include "mediautil/crypto/BexFile.h"

#include "mediautil/crypto/Blowunit.h"
#include "soundkernel/libshared/uWorkFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vl::bex {

namespace {

// Disk I/O in large pieces; each piece is a whole number of cipher chunks, so
// the bytes written are the same as chunk by chunk.
constexpr size_t kIoChunks = 256;
constexpr size_t kIoSize = kChunk * kIoChunks;

class TFile {
public:
    ~TFile() { Close(); }
    // shareWrite: a mere look at the header may share a file another program writes.
    bool OpenRead(const std::string& p, bool shareWrite = false) {
        h_ = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0), nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        return h_ != INVALID_HANDLE_VALUE;
    }
    bool OpenWrite(const std::string& p) {
        h_ = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        return h_ != INVALID_HANDLE_VALUE;
    }
    bool Size(uint64_t& n) const {
        LARGE_INTEGER s{};
        if (!GetFileSizeEx(h_, &s)) return false;
        n = uint64_t(s.QuadPart);
        return true;
    }
    // Reads exactly n bytes; false on error or early end.
    bool ReadAll(uint8_t* p, size_t n) {
        while (n) {
            DWORD got = 0;
            if (!ReadFile(h_, p, DWORD(n), &got, nullptr) || got == 0) return false;
            p += got;
            n -= got;
        }
        return true;
    }
    bool WriteAll(const uint8_t* p, size_t n) {
        while (n) {
            DWORD put = 0;
            if (!WriteFile(h_, p, DWORD(n), &put, nullptr) || put == 0) return false;
            p += put;
            n -= put;
        }
        return true;
    }
    bool Close() {
        bool ok = true;
        if (h_ != INVALID_HANDLE_VALUE) ok = CloseHandle(h_) != FALSE;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Runs the cipher over len bytes of in (a multiple of 8, or the final piece)
// in chunks the cipher takes; returns bytes produced.
size_t CipherPiece(TBlowFish& bf, bool encrypt, const uint8_t* in, uint8_t* out, size_t len) {
    size_t done = 0;
    while (done < len) {
        size_t n = std::min(len - done, TCrypto::kChunkCapacity);
        bf.SetInput(in + done);
        bf.SetOutput(out + done);
        bf.SetDataLength(uint16_t(n));
        done += encrypt ? bf.EncryptBuffer() : bf.DecryptBuffer();
    }
    return done;
}

}  // namespace

bool HasMagic(const uint8_t* h, size_t n) { return n >= 3 && std::memcmp(h, "BEX", 3) == 0; }

bool HeaderValid(const uint8_t* h) { return HasMagic(h, kHeaderSize) && h[3] >= 1 && h[3] <= 8; }

bool IsEncryptedFile(const std::string& path) {
    TFile f;
    uint8_t h[3];
    return f.OpenRead(path, true) && f.ReadAll(h, 3) && HasMagic(h, 3);
}

bool EncryptFileTo(const std::string& source, const std::string& target, const std::string& key) {
    TFile in;
    uint64_t n = 0;
    if (!in.OpenRead(source) || !in.Size(n) || SameFile(source, target)) return false;
    TWorkFile work;
    TFile out;
    if (!work.CreateBeside(target) || !out.OpenWrite(work.Path())) return false;

    const uint8_t pad = PadCount(n);
    const uint8_t header[kHeaderSize] = {'B', 'E', 'X', pad};
    if (!out.WriteAll(header, sizeof header)) return false;

    TBlowFish bf;
    bf.SetKey(key);
    // Room for the pad block after the last piece.
    std::vector<uint8_t> plain(kIoSize + 8), cipher(kIoSize + 8);
    uint64_t left = n;
    while (left) {
        size_t take = size_t(std::min<uint64_t>(left, kIoSize));
        if (!in.ReadAll(plain.data(), take)) return false;
        left -= take;
        size_t len = take;
        if (left == 0) {
            // The piece that reaches the end carries the zero pad bytes.
            std::memset(plain.data() + len, 0, pad);
            len += pad;
        }
        size_t made = CipherPiece(bf, true, plain.data(), cipher.data(), len);
        if (!out.WriteAll(cipher.data(), made)) return false;
    }
    return out.Close() && work.MoveOnto(target);
}

bool DecryptFileTo(const std::string& source, const std::string& target, const std::string& key) {
    TFile in;
    uint64_t size = 0;
    uint8_t header[kHeaderSize];
    if (!in.OpenRead(source) || !in.Size(size) || SameFile(source, target)) return false;
    if (size < kHeaderSize || !in.ReadAll(header, kHeaderSize) || !HeaderValid(header)) return false;
    const size_t pad = header[3];

    TWorkFile work;
    TFile out;
    if (!work.CreateBeside(target) || !out.OpenWrite(work.Path())) return false;

    TBlowFish bf;
    bf.SetKey(key);
    std::vector<uint8_t> cipher(kIoSize + 8), plain(kIoSize + 8);
    uint64_t left = size - kHeaderSize;
    while (left) {
        size_t take = size_t(std::min<uint64_t>(left, kIoSize));
        if (!in.ReadAll(cipher.data(), take)) return false;
        left -= take;
        CipherPiece(bf, false, cipher.data(), plain.data(), take);
        // The piece that ends the file is written without its pad bytes.
        size_t keep = left ? take : take - std::min(take, pad);
        if (!out.WriteAll(plain.data(), keep)) return false;
    }
    return out.Close() && work.MoveOnto(target);
}

}  // namespace vl::bex
