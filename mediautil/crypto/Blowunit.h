// TBlowFish: the published 64-bit Blowfish block cipher (16 rounds).
#pragma once

#include "mediautil/crypto/Cryptcon.h"

#include <cstdint>
#include <memory>

namespace vl {

class TBlowFish : public TCrypto {
public:
    // Key texts outside this range leave the cipher unkeyed (pi tables only).
    static constexpr size_t kMinKeyLength = 8;
    static constexpr size_t kMaxKeyLength = 65;

    TBlowFish();
    ~TBlowFish() override;

    // Resets P and S to pi and runs the key expansion over key[0..len), cycling
    // the key bytes; len 0 leaves the tables at pi. Any length is taken.
    void ExpandKey(const uint8_t* key, size_t len);

    // One block as two big-endian halves (left = bytes 0-3, right = bytes 4-7).
    void EncipherHalves(uint32_t& l, uint32_t& r) const;
    void DecipherHalves(uint32_t& l, uint32_t& r) const;

protected:
    void EncryptBlock() override;
    void DecryptBlock() override;
    void SetupKey() override;
    void CipherBlocks(const uint8_t* in, uint8_t* out, size_t count, bool encrypt) override;

private:
    void ResetTables();
    uint32_t F(uint32_t x) const {
        return ((s_[x >> 24] + s_[256 + ((x >> 16) & 0xFF)]) ^ s_[512 + ((x >> 8) & 0xFF)]) +
               s_[768 + (x & 0xFF)];
    }

    std::unique_ptr<uint32_t[]> p_;  // 18 words
    std::unique_ptr<uint32_t[]> s_;  // 4 x 256 words, box k at 256 k
};

}  // namespace vl
