#include "mediautil/crypto/Blowunit.h"

#include "mediautil/crypto/BlowfishPi.h"

#include <cstring>
#include <vector>

namespace vl {

namespace {

uint32_t LoadBE(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void StoreBE(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

}  // namespace

TBlowFish::TBlowFish() : TCrypto(8), p_(new uint32_t[18]), s_(new uint32_t[4 * 256]) {
    ResetTables();
}

TBlowFish::~TBlowFish() {
    // The tables are derived from the key: do not leave them in freed memory.
    volatile uint32_t* p = p_.get();
    for (int i = 0; i < 18; ++i) p[i] = 0;
    volatile uint32_t* s = s_.get();
    for (int i = 0; i < 4 * 256; ++i) s[i] = 0;
}

void TBlowFish::ResetTables() {
    std::memcpy(p_.get(), blowfish::kInitP, sizeof blowfish::kInitP);
    std::memcpy(s_.get(), blowfish::kInitS, sizeof blowfish::kInitS);
}

void TBlowFish::EncipherHalves(uint32_t& l, uint32_t& r) const {
    const uint32_t* p = p_.get();
    uint32_t a = l, b = r;
    for (int i = 0; i < 16; i += 2) {
        a ^= p[i];
        b ^= F(a);
        b ^= p[i + 1];
        a ^= F(b);
    }
    l = b ^ p[17];
    r = a ^ p[16];
}

void TBlowFish::DecipherHalves(uint32_t& l, uint32_t& r) const {
    const uint32_t* p = p_.get();
    uint32_t a = l, b = r;
    for (int i = 17; i > 1; i -= 2) {
        a ^= p[i];
        b ^= F(a);
        b ^= p[i - 1];
        a ^= F(b);
    }
    l = b ^ p[0];
    r = a ^ p[1];
}

void TBlowFish::ExpandKey(const uint8_t* key, size_t len) {
    ResetTables();
    if (len == 0) return;
    size_t k = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t w = 0;
        for (int j = 0; j < 4; ++j) {
            w = (w << 8) | key[k];
            k = (k + 1) % len;
        }
        p_[i] ^= w;
    }
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncipherHalves(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (int i = 0; i < 4 * 256; i += 2) {
        EncipherHalves(l, r);
        s_[i] = l;
        s_[i + 1] = r;
    }
}

void TBlowFish::SetupKey() {
    if (key_.size() < kMinKeyLength || key_.size() > kMaxKeyLength) {
        // Such keys encipher with the bare pi tables; files made that way
        // must stay readable, so the rule is kept here.
        SetKey({});
    }
    // A temporary copy of the key is expanded and wiped afterwards.
    std::vector<uint8_t> copy(key_.begin(), key_.end());
    ExpandKey(copy.data(), copy.size());
    volatile uint8_t* c = copy.data();
    for (size_t i = 0; i < copy.size(); ++i) c[i] = 0;
}

namespace {

// The bulk loop keeps the round keys and the four boxes in locals, so the
// compiler holds them in registers instead of reloading them through the
// object for every round.
struct TRounds {
    const uint32_t* s0;
    const uint32_t* s1;
    const uint32_t* s2;
    const uint32_t* s3;
    uint32_t F(uint32_t x) const { return ((s0[x >> 24] + s1[(x >> 16) & 0xFF]) ^ s2[(x >> 8) & 0xFF]) + s3[x & 0xFF]; }
};

}  // namespace

void TBlowFish::CipherBlocks(const uint8_t* in, uint8_t* out, size_t count, bool encrypt) {
    uint32_t p[18];
    if (encrypt) {
        std::memcpy(p, p_.get(), sizeof p);
    } else {
        for (int i = 0; i < 18; ++i) p[i] = p_[17 - i];  // decryption runs the keys backwards
    }
    const TRounds f{s_.get(), s_.get() + 256, s_.get() + 512, s_.get() + 768};
    for (size_t n = 0; n < count; ++n, in += 8, out += 8) {
        uint32_t a = LoadBE(in), b = LoadBE(in + 4);
        for (int i = 0; i < 16; i += 2) {
            a ^= p[i];
            b ^= f.F(a);
            b ^= p[i + 1];
            a ^= f.F(b);
        }
        StoreBE(out, b ^ p[17]);
        StoreBE(out + 4, a ^ p[16]);
    }
    volatile uint32_t* wipe = p;
    for (int i = 0; i < 18; ++i) wipe[i] = 0;
}

void TBlowFish::EncryptBlock() {
    uint32_t l = LoadBE(block_), r = LoadBE(block_ + 4);
    EncipherHalves(l, r);
    StoreBE(block_, l);
    StoreBE(block_ + 4, r);
}

void TBlowFish::DecryptBlock() {
    uint32_t l = LoadBE(block_), r = LoadBE(block_ + 4);
    DecipherHalves(l, r);
    StoreBE(block_, l);
    StoreBE(block_ + 4, r);
}

}  // namespace vl
