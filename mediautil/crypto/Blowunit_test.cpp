/*
 * Checks TBlowFish against published test vectors and its buffer interface. ExpandKey and
 * EncipherHalves/DecipherHalves are compared with known ECB pairs, and with one key cut to lengths
 * 1 through 24. SetKey with EncryptBuffer/DecryptBuffer then shows the TCrypto path uses the same
 * big-endian block layout, zero-pads the last block and caps the length per call. The last test
 * shows which key text lengths leave the cipher on its bare starting tables.
 */
#include "mediautil/crypto/Blowunit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns each pair of hex digits into one byte, e.g. "4EF9" gives {0x4E, 0xF9}; a trailing odd
// digit is dropped because the loop needs both s[0] and s[1].
std::vector<uint8_t> Hex(const char* s) {
    std::vector<uint8_t> out;
    for (; s[0] && s[1]; s += 2) out.push_back(uint8_t(std::stoul(std::string(s, 2), nullptr, 16)));
    return out;
}

// Reads four bytes as one big-endian word, the same order TBlowFish uses for block halves, so
// results can be compared word by word.
uint32_t BE(const uint8_t* b) { return (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }

// Eric Young's published ECB vectors (key, plain, cipher).
const char* const kEcb[][3] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// One object serves every vector because ExpandKey resets P and S to the starting tables before
// each key. Deciphering the result must give back the plain block.
TEST(Blowfish, PublishedEcbVectorsBothWays) {
    vl::TBlowFish bf;
    for (auto& v : kEcb) {
        auto key = Hex(v[0]), plain = Hex(v[1]), cipher = Hex(v[2]);
        bf.ExpandKey(key.data(), key.size());
        uint32_t l = BE(plain.data()), r = BE(plain.data() + 4);
        bf.EncipherHalves(l, r);
        EXPECT_EQ(l, BE(cipher.data())) << v[0] << " " << v[1];
        EXPECT_EQ(r, BE(cipher.data() + 4)) << v[0] << " " << v[1];
        bf.DecipherHalves(l, r);
        EXPECT_EQ(l, BE(plain.data()));
        EXPECT_EQ(r, BE(plain.data() + 4));
    }
}

// Variable key length: prefixes of one key over plain FEDCBA9876543210.
TEST(Blowfish, PublishedVariableKeyVectors) {
    // A 24-byte key whose prefixes are used as keys; ExpandKey cycles the key bytes, so a 1-byte
    // prefix is repeated across all 72 bytes of P.
    const auto key = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* const expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    vl::TBlowFish bf;
    // expected[len - 1] holds the cipher block for a key of len bytes.
    for (size_t len = 1; len <= 24; ++len) {
        bf.ExpandKey(key.data(), len);
        uint32_t l = 0xFEDCBA98, r = 0x76543210;
        bf.EncipherHalves(l, r);
        auto c = Hex(expected[len - 1]);
        EXPECT_EQ(l, BE(c.data())) << len;
        EXPECT_EQ(r, BE(c.data() + 4)) << len;
    }
}

// The output is pre-filled with 0xEE and then cut to the count the call returns, so the test sees
// exactly the bytes TCrypto reports it wrote.
std::vector<uint8_t> RunBuffer(vl::TBlowFish& bf, const std::vector<uint8_t>& in, bool enc) {
    std::vector<uint8_t> out(vl::TCrypto::kChunkCapacity + 8, 0xEE);
    bf.SetInput(in.data());
    bf.SetOutput(out.data());
    bf.SetDataLength(uint16_t(in.size()));
    out.resize(enc ? bf.EncryptBuffer() : bf.DecryptBuffer());
    return out;
}

// The buffer path: big-endian blocks, zero padding to the block size, and the
// same bytes on every call with one key (tables prepared once).
TEST(Blowfish, BufferPadsWithZerosAndMatchesBlockCipher) {
    vl::TBlowFish bf;
    // Eight bytes is the shortest key SetupKey accepts, so this key is really expanded and not
    // replaced by the empty key.
    bf.SetKey(std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8));
    // Eleven bytes: one whole block plus three bytes, which Run zero-pads into a second block,
    // giving 16 bytes out.
    std::vector<uint8_t> in = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xAA, 0xBB, 0xCC};
    auto first = RunBuffer(bf, in, true);
    ASSERT_EQ(first.size(), 16u);
    // This first block matches the ECB vector for the same key and plain block, so the buffer path
    // and EncipherHalves agree on byte order.
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 8), Hex("61F9C3802281B096"));
    // The second call reuses the tables prepared on the first (keyReady_ stays set), and must give
    // the same bytes.
    auto second = RunBuffer(bf, in, true);
    EXPECT_EQ(first, second);
    std::vector<uint8_t> padded = in;
    padded.resize(16, 0);
    // Deciphering returns the eleven bytes followed by the five zero pad bytes, because the buffer
    // path does not strip padding.
    EXPECT_EQ(RunBuffer(bf, first, false), padded);

    // A whole chunk with its pad block fits.
    std::vector<uint8_t> big(vl::TCrypto::kChunkCapacity, 0x5A);
    // 4104 is a multiple of 8, so no pad block is added and the full capacity is returned.
    EXPECT_EQ(RunBuffer(bf, RunBuffer(bf, big, true), false), big);
    bf.SetInput(big.data());
    // One byte over kChunkCapacity makes SetDataLength throw before any data is touched.
    EXPECT_THROW(bf.SetDataLength(uint16_t(vl::TCrypto::kChunkCapacity + 1)), std::length_error);
}

// Key texts shorter than 8 or longer than 65 characters leave the cipher
// unkeyed: both encipher as the bare pi tables do.
TEST(Blowfish, KeysOutsideEightToSixtyFiveAreUnkeyed) {
    std::vector<uint8_t> in(64);
    // Byte values are i*7 truncated to 8 bits, giving non-repeating blocks.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7);
    // A fresh cipher for each key, so no tables from an earlier key carry over.
    auto with = [&](const std::string& key) {
        vl::TBlowFish bf;
        bf.SetKey(key);
        return RunBuffer(bf, in, true);
    };
    auto unkeyed = with("");
    // Length 7 is below kMinKeyLength, and 66 is above kMaxKeyLength, so SetupKey swaps each for
    // the empty key. The 8- and 65-character keys are the inside edges of the range.
    EXPECT_EQ(with("1234567"), unkeyed);
    EXPECT_EQ(with(std::string(66, 'k')), unkeyed);
    EXPECT_NE(with("12345678"), unkeyed);
    EXPECT_NE(with(std::string(65, 'k')), unkeyed);
}

}  // namespace
