// TCrypto: an abstract block cipher that enciphers a caller's buffer block by
// block (ECB), zero-padding the data to a whole number of blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

class TCrypto {
public:
    // Largest data length one call takes: a 4096-byte file chunk plus a
    // whole block of padding.
    static constexpr size_t kChunkCapacity = 4104;

    explicit TCrypto(size_t blockSize);
    virtual ~TCrypto();  // overwrites the key text with zeros
    TCrypto(const TCrypto&) = delete;
    TCrypto& operator=(const TCrypto&) = delete;

    // The key text (8-bit characters). The key tables are prepared at the
    // next buffer call and then kept until the key changes.
    void SetKey(std::string_view key);
    void SetInput(const uint8_t* in) { input_ = in; }
    void SetOutput(uint8_t* out) { output_ = out; }
    // Bytes in the input buffer; at most kChunkCapacity.
    void SetDataLength(uint16_t n);
    uint16_t DataLength() const { return length_; }
    size_t BlockSize() const { return blockSize_; }

    // Fill the output buffer with the data length rounded up to the block
    // size; return that count.
    size_t EncryptBuffer() { return Run(true); }
    size_t DecryptBuffer() { return Run(false); }

protected:
    virtual void EncryptBlock() = 0;  // enciphers block_ in place
    virtual void DecryptBlock() = 0;  // deciphers block_ in place
    virtual void SetupKey() = 0;      // prepares the cipher from key_
    // Runs the cipher over count whole blocks from in to out (which may be
    // the same buffer). By default block by block through block_; a cipher
    // may do it in one tight loop.
    virtual void CipherBlocks(const uint8_t* in, uint8_t* out, size_t count, bool encrypt);

    std::string key_;
    uint8_t block_[8] = {};

private:
    size_t Run(bool encrypt);
    void WipeKey();

    const uint8_t* input_ = nullptr;
    uint8_t* output_ = nullptr;
    uint16_t length_ = 0;
    size_t blockSize_;
    bool keyReady_ = false;
};

}  // namespace vl
