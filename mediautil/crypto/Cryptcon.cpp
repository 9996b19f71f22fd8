#include "mediautil/crypto/Cryptcon.h"

#include <cstring>
#include <stdexcept>

namespace vl {

TCrypto::TCrypto(size_t blockSize) : blockSize_(blockSize) {
    if (blockSize == 0 || blockSize > sizeof(block_) || kChunkCapacity % blockSize != 0)
        throw std::invalid_argument("TCrypto: unsupported block size");
}

TCrypto::~TCrypto() { WipeKey(); }

void TCrypto::WipeKey() {
    // volatile: the stores must not be dropped as dead before the free.
    volatile char* p = key_.data();
    for (size_t i = 0; i < key_.size(); ++i) p[i] = 0;
    key_.clear();
}

void TCrypto::SetKey(std::string_view key) {
    WipeKey();
    key_.assign(key);
    keyReady_ = false;
}

void TCrypto::SetDataLength(uint16_t n) {
    if (n > kChunkCapacity) throw std::length_error("TCrypto: data length above the chunk capacity");
    length_ = n;
}

size_t TCrypto::Run(bool encrypt) {
    if (length_ && (!input_ || !output_)) throw std::logic_error("TCrypto: buffers not set");
    // The tables depend on the key only: preparing them once per key gives
    // the same bytes as preparing them for every buffer, at a fraction of the cost.
    if (!keyReady_) {
        SetupKey();
        keyReady_ = true;
    }
    // Whole blocks go straight from input to output; only a short last block
    // is zero-padded first.
    const size_t whole = length_ / blockSize_;
    CipherBlocks(input_, output_, whole, encrypt);
    size_t n = whole * blockSize_;
    if (n < length_) {
        uint8_t last[sizeof block_] = {};
        std::memcpy(last, input_ + n, length_ - n);
        CipherBlocks(last, output_ + n, 1, encrypt);
        n += blockSize_;
    }
    return n;
}

void TCrypto::CipherBlocks(const uint8_t* in, uint8_t* out, size_t count, bool encrypt) {
    for (size_t i = 0; i < count; ++i, in += blockSize_, out += blockSize_) {
        std::memcpy(block_, in, blockSize_);
        if (encrypt) EncryptBlock(); else DecryptBlock();
        std::memcpy(out, block_, blockSize_);
    }
}

}  // namespace vl
