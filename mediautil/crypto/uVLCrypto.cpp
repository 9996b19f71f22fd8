// Exports of VLCrypto.dll: whole-file Blowfish encryption in "BEX" files.
#include "mediautil/crypto/uVLCrypto.h"

#include "mediautil/crypto/BexFile.h"
#include "mediautil/crypto/Blowunit.h"
#include "soundkernel/libshared/uVar.h"

#include <windows.h>

// winbase.h maps these names to the file-system encryption functions.
#undef EncryptFile
#undef DecryptFile

namespace vl::crypto {

namespace {

// Two characters per step: the difference of the first two bytes and the sum
// (modulo 256) of the other two.
const unsigned char kKeyTable[27 * 4] = {
    0x67, 0x1B, 0x0E, 0x64, 0x6C, 0x46, 0x50, 0x09, 0xCF, 0x99, 0xFD, 0x43,
    0x1D, 0xDE, 0xD6, 0x7B, 0x5C, 0xF5, 0x11, 0x51, 0xD9, 0x88, 0xFD, 0x56,
    0xBE, 0x6B, 0x1F, 0x48, 0x07, 0xBA, 0x6E, 0xDD, 0xD4, 0xAE, 0x15, 0x18,
    0xBB, 0x7A, 0x1E, 0x2E, 0x98, 0x47, 0x68, 0xDA, 0x8B, 0x5E, 0xEF, 0x45,
    0xB0, 0x6D, 0x7D, 0xD8, 0xE6, 0xC3, 0xBB, 0x92, 0xBD, 0x46, 0x2E, 0x47,
    0xEF, 0x99, 0xCB, 0x86, 0x97, 0x47, 0xB1, 0xA4, 0x41, 0xED, 0xFA, 0x31,
    0xDD, 0x76, 0xC5, 0xAA, 0x21, 0xFB, 0x9C, 0xCC, 0x75, 0x43, 0x37, 0x2E,
    0xC8, 0x8B, 0x8B, 0xDE, 0x3D, 0x09, 0xAA, 0xA3, 0xD6, 0x91, 0x51, 0x26,
    0x56, 0x13, 0x18, 0x32, 0x37, 0xE7, 0xC1, 0xA0, 0x29, 0xC0, 0x78, 0xFF,
};

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

}  // namespace

std::string BuildDefaultKey() {
    std::string key;
    key.reserve(54);
    for (size_t i = 0; i < sizeof kKeyTable; i += 4) {
        key.push_back(char(uint8_t(kKeyTable[i] - kKeyTable[i + 1])));
        key.push_back(char(uint8_t(kKeyTable[i + 2] + kKeyTable[i + 3])));
    }
    return key;
}

std::string EffectiveKey(const char* key) {
    if (key && *key) return key;
    // The settings reader gives "0" for a missing or blank value; a one-
    // character key could never be used, so "0" means "not set" here.
    std::string set = ReadSetting(kKeySection, kKeyName, "");
    if (!Trim(set).empty() && set != "0") return set;
    Wipe(set);
    return BuildDefaultKey();
}

}  // namespace vl::crypto

using namespace vl;

namespace {

bool KeyAcceptedForEncryption(const std::string& key) {
    return key.size() >= TBlowFish::kMinKeyLength && key.size() <= TBlowFish::kMaxKeyLength;
}

// Holds the key of one call and wipes it when the call ends.
struct TCallKey {
    std::string key;
    explicit TCallKey(const char* k) : key(crypto::EffectiveKey(k)) {}
    ~TCallKey() {
        volatile char* p = key.data();
        for (size_t i = 0; i < key.size(); ++i) p[i] = 0;
    }
};

}  // namespace

extern "C" {

BYTE __stdcall IsFileEncrypt(const char* path) {
    try {
        return path && bex::IsEncryptedFile(path) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// A key the cipher would silently drop (shorter than 8 or longer than 65
// characters) is refused rather than enciphering without a key.
BYTE __stdcall EncryptFile(const char* source, const char* target, const char* key) {
    try {
        if (!source || !target) return 0;
        TCallKey k(key);
        if (!KeyAcceptedForEncryption(k.key)) return 0;
        return bex::EncryptFileTo(source, target, k.key) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Such keys still decrypt as the cipher always took them (unkeyed), so files
// made with them stay readable.
BYTE __stdcall DecryptFile(const char* source, const char* target, const char* key) {
    try {
        if (!source || !target) return 0;
        TCallKey k(key);
        return bex::DecryptFileTo(source, target, k.key) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
