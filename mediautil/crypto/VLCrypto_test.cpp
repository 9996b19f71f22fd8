// VLCrypto.dll through its exports: BEX sizes and round trips, keys, and the
// failure paths that must leave an existing target as it was.
#include "mediautil/crypto/BexFile.h"
#include "mediautil/crypto/Blowunit.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace vl::test;
using IsFn = BYTE(__stdcall*)(const char*);
using CryptFn = BYTE(__stdcall*)(const char*, const char*, const char*);

// Loads the library and resolves its three exports by name; SetUp asserts that all three were
// found before any test calls them.
struct Lib : TLibrary {
    Lib() : TLibrary("VLCrypto.dll") {}
    IsFn isEnc = Get<IsFn>("IsFileEncrypt");
    CryptFn enc = Get<CryptFn>("EncryptFile");
    CryptFn dec = Get<CryptFn>("DecryptFile");
};

// One function-local instance, so the library is loaded once and shared by every test.
Lib& L() {
    static Lib lib;
    return lib;
}

// A fixed seed makes every run produce the same data. A leading 'B' is changed so random data
// never starts with "BEX", which would make isEnc report a plain file as encrypted.
Bytes Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    if (n >= 3 && b[0] == 'B') b[0] = 'b';  // never a BEX header by chance
    return b;
}

// Blowfish ECB of data plus the zero pad, as the file must carry it.
Bytes ExpectedPayload(Bytes data, const std::string& key) {
    // Empty data gets no pad, matching EncryptedSize(0) == 4; 13 bytes get PadCount 3 and become
    // 16.
    data.resize(data.size() + (data.empty() ? 0 : vl::bex::PadCount(data.size())), 0);
    vl::TBlowFish bf;
    bf.SetKey(key);
    Bytes out(data.size() + 8);
    // Pieces of 4096 are multiples of 8, so ECB gives the same bytes as one pass; only the last
    // piece can carry the pad, and out has 8 spare bytes for it.
    for (size_t off = 0; off < data.size(); off += 4096) {
        size_t n = std::min<size_t>(4096, data.size() - off);
        bf.SetInput(data.data() + off);
        bf.SetOutput(out.data() + off);
        bf.SetDataLength(uint16_t(n));
        bf.EncryptBuffer();
    }
    out.resize(data.size());
    return out;
}

// Work files a call leaves behind ("~vl*.tmp" in the current folder).
int StrayWorkFiles() { return vl::test::CountFiles("~vl*.tmp"); }

// Seventeen characters, inside the 8..65 range the cipher accepts.
const std::string kKey = "Sommerzeit-Diktat";

class Crypto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(L().isEnc && L().enc && L().dec) << "VLCrypto.dll or its exports missing";
    }
};

TEST_F(Crypto, SizesHeadersAndRoundTrips) {
    // The last size crosses the library's 1 MiB disk pieces.
    for (size_t n : {0u, 1u, 7u, 8u, 13u, 4095u, 4096u, 4097u, 8200u, (1u << 20) + 13u}) {
        SCOPED_TRACE(n);
        Bytes plain = Random(n, unsigned(n) + 1);
        WriteAll("plain.bin", plain);
        ASSERT_EQ(L().enc("plain.bin", "plain.bex", kKey.c_str()), 1);
        Bytes bex = ReadAll("plain.bex");
        ASSERT_EQ(bex.size(), vl::bex::EncryptedSize(n));
        EXPECT_EQ(Bytes(bex.begin(), bex.begin() + 3), (Bytes{'B', 'E', 'X'}));
        // The header holds 8 - n % 8, so 8 for n = 0 or 8 even when no payload follows.
        EXPECT_EQ(bex[3], 8 - n % 8);
        EXPECT_EQ(Bytes(bex.begin() + 4, bex.end()), ExpectedPayload(plain, kKey));
        EXPECT_EQ(L().isEnc("plain.bex"), 1);
        EXPECT_EQ(L().isEnc("plain.bin"), 0);
        ASSERT_EQ(L().dec("plain.bex", "back.bin", kKey.c_str()), 1);
        EXPECT_EQ(ReadAll("back.bin"), plain);
    }
    // 13 bytes plus pad 3 is 16; 4096 is already whole and gets a full pad block of 8, giving
    // 4104.
    EXPECT_EQ(vl::bex::EncryptedSize(13), 4u + 16u);
    EXPECT_EQ(vl::bex::EncryptedSize(4096), 4u + 4104u);
    EXPECT_EQ(StrayWorkFiles(), 0);
}

TEST_F(Crypto, WrongKeyDecryptsToGarbageOfTheRightLength) {
    Bytes plain = Random(100, 7);
    WriteAll("w.bin", plain);
    ASSERT_EQ(L().enc("w.bin", "w.bex", kKey.c_str()), 1);
    // ECB carries no check value, so a wrong key still succeeds, and the length comes from the
    // header's pad count alone.
    ASSERT_EQ(L().dec("w.bex", "w.out", "another-key-entirely"), 1);
    Bytes out = ReadAll("w.out");
    EXPECT_EQ(out.size(), plain.size());
    EXPECT_NE(out, plain);
}

TEST_F(Crypto, IsFileEncryptOnShortAndMissingFiles) {
    WriteAll("two.bin", {'B', 'E'});
    WriteAll("three.bin", {'B', 'E', 'X'});
    // isEnc reads only three bytes: two bytes fail the read, while exactly "BEX" with no pad byte
    // counts as encrypted.
    EXPECT_EQ(L().isEnc("two.bin"), 0);
    EXPECT_EQ(L().isEnc("three.bin"), 1);
    EXPECT_EQ(L().isEnc("no-such-file.bex"), 0);
}

// Keys the cipher would drop: encryption refuses them and writes nothing;
// decryption still reads files that an unkeyed cipher made.
TEST_F(Crypto, ShortAndLongKeys) {
    const Bytes precious = {'k', 'e', 'e', 'p'};
    Bytes plain = Random(50, 3);
    WriteAll("k.bin", plain);
    for (const std::string& bad : {std::string("1234567"), std::string(66, 'x')}) {
        DeleteFileA("k.bex");
        // Encryption with a refused key returns 0 without creating a target, and leaves an
        // existing one (k.old) unchanged.
        EXPECT_EQ(L().enc("k.bin", "k.bex", bad.c_str()), 0);
        EXPECT_FALSE(Exists("k.bex"));
        WriteAll("k.old", precious);
        EXPECT_EQ(L().enc("k.bin", "k.old", bad.c_str()), 0);
        EXPECT_EQ(ReadAll("k.old"), precious);
    }
    // A file enciphered without a key, as the old rule made them.
    Bytes bex = {'B', 'E', 'X', uint8_t(vl::bex::PadCount(plain.size()))};
    // A payload made with the empty key, i.e. the bare starting tables, as the cipher itself does
    // for any refused key.
    Bytes payload = ExpectedPayload(plain, "");
    bex.insert(bex.end(), payload.begin(), payload.end());
    WriteAll("unkeyed.bex", bex);
    for (const std::string& bad : {std::string("1234567"), std::string(66, 'x')}) {
        DeleteFileA("k.out");
        // Decryption still accepts those key lengths, and they fall back to the same unkeyed
        // tables, so the data comes back.
        ASSERT_EQ(L().dec("unkeyed.bex", "k.out", bad.c_str()), 1);
        EXPECT_EQ(ReadAll("k.out"), plain);
    }
    EXPECT_EQ(L().enc("k.bin", "k.bex", std::string(65, 'x').c_str()), 1);
    EXPECT_EQ(L().enc("k.bin", "k.bex", "12345678"), 1);
}

// Every refused call leaves an existing target byte for byte as it was.
TEST_F(Crypto, FailuresLeaveTheTargetUntouched) {
    const Bytes precious = Random(300, 99);
    Bytes plain = Random(40, 5);
    WriteAll("src.bin", plain);
    ASSERT_EQ(L().enc("src.bin", "good.bex", kKey.c_str()), 1);
    Bytes good = ReadAll("good.bex");
    Bytes pad0 = good, pad9 = good;
    // Pad counts 0 and 9 lie outside 1..8, so HeaderValid rejects them.
    pad0[3] = 0;
    pad9[3] = 9;
    WriteAll("pad0.bex", pad0);
    WriteAll("pad9.bex", pad9);
    WriteAll("plain.wav", Random(64, 11));

    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // The same files named with different letter case and a "\.\" step, so only a same-file test
    // that sees past the spelling can catch them.
    const std::string fullSrc = std::string(cwd) + "\\SRC.BIN";
    const std::string fullBex = std::string(cwd) + "\\.\\GOOD.bex";

    struct Case { const char* what; CryptFn fn; std::string src, dst; };
    const Case cases[] = {
        {"encrypt missing source", L().enc, "missing.bin", "target.dat"},
        {"decrypt missing source", L().dec, "missing.bex", "target.dat"},
        {"decrypt plain file", L().dec, "plain.wav", "target.dat"},
        {"decrypt pad count 0", L().dec, "pad0.bex", "target.dat"},
        {"decrypt pad count 9", L().dec, "pad9.bex", "target.dat"},
        {"encrypt onto itself", L().enc, "src.bin", fullSrc},
        {"decrypt onto itself", L().dec, "good.bex", fullBex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the self cases the target is the source itself, so it is rewritten with its own
        // bytes; the others get the 300 random bytes.
        const bool self = c.dst != "target.dat";
        WriteAll(c.dst, self ? ReadAll(c.src) : precious);
        const Bytes before = ReadAll(c.dst);
        EXPECT_EQ(c.fn(c.src.c_str(), c.dst.c_str(), kKey.c_str()), 0);
        EXPECT_EQ(ReadAll(c.dst), before);
    }
    EXPECT_EQ(ReadAll("src.bin"), plain);
    EXPECT_EQ(ReadAll("good.bex"), good);
    EXPECT_EQ(L().enc("src.bin", "no-such-folder\\x.bex", kKey.c_str()), 0);
    EXPECT_EQ(StrayWorkFiles(), 0);
}

// The empty key means the default key: the settings file's value when one is
// set, else the library's own key (which must be a usable key).
// Puts back the prefix-wide setting as the test found it.
struct SavedDefaultKey {
    char value[256] = {};
    // "\x01" is passed as the default so a missing entry can be told apart from an empty one.
    bool had = GetPrivateProfileStringA("VLCrypto", "DefaultKey", "\x01", value, sizeof value, "verolan.ini") &&
               std::string(value) != "\x01";
    ~SavedDefaultKey() {
        // A null value removes the entry when none existed, and the buffer holding the old key is
        // then zeroed.
        WritePrivateProfileStringA("VLCrypto", "DefaultKey", had ? value : nullptr, "verolan.ini");
        SecureZeroMemory(value, sizeof value);
    }
};

TEST_F(Crypto, EmptyKeyUsesTheDefaultKeySetting) {
    SavedDefaultKey saved;
    Bytes plain = Random(33, 21);
    WriteAll("d.bin", plain);
    // Removing the setting makes the empty key fall back to the library's own key.
    WritePrivateProfileStringA("VLCrypto", "DefaultKey", nullptr, "verolan.ini");
    ASSERT_EQ(L().enc("d.bin", "builtin.bex", ""), 1);
    ASSERT_EQ(L().dec("builtin.bex", "d.out", ""), 1);
    EXPECT_EQ(ReadAll("d.out"), plain);
    const Bytes builtin = ReadAll("builtin.bex");
    // The built-in key must not leave the cipher unkeyed, so its payload must differ from one made
    // with the empty key.
    EXPECT_NE(Bytes(builtin.begin() + 4, builtin.end()), ExpectedPayload(plain, ""));

    ASSERT_TRUE(WritePrivateProfileStringA("VLCrypto", "DefaultKey", "Praxis-Schluessel-7", "verolan.ini"));
    ASSERT_EQ(L().enc("d.bin", "setting.bex", ""), 1);
    ASSERT_EQ(L().enc("d.bin", "explicit.bex", "Praxis-Schluessel-7"), 1);
    // With the setting in place, the empty key must give the same file as passing that text as the
    // key directly.
    EXPECT_EQ(ReadAll("setting.bex"), ReadAll("explicit.bex"));
    EXPECT_NE(ReadAll("setting.bex"), ReadAll("builtin.bex"));
}

}  // namespace
