#include "mediautil/crypto/Cryptcon.h"

#include <cstring>
#include <stdexcept>

namespace vl {

TCrypto::TCrypto(size_t blockSize) : blockSize_(blockSize), work_(kChunkCapacity) {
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
    size_t n = length_;
    std::memcpy(work_.data(), input_, n);
    while (n % blockSize_) work_[n++] = 0;
    for (size_t off = 0; off < n; off += blockSize_) {
        std::memcpy(block_, work_.data() + off, blockSize_);
        if (encrypt) EncryptBlock(); else DecryptBlock();
        std::memcpy(output_ + off, block_, blockSize_);
    }
    return n;
}

}  // namespace vl
