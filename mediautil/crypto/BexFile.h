// The "BEX" encrypted file: "BEX", a pad count p (1..8), then the plain data
// followed by p zero bytes, enciphered with Blowfish in ECB mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vl::bex {

constexpr size_t kHeaderSize = 4;
constexpr size_t kChunk = 4096;  // plain bytes per cipher chunk

// Bytes added to n plain bytes to reach a whole block (8 when n already is one).
constexpr uint8_t PadCount(uint64_t n) { return uint8_t(8 - n % 8); }
// Size of the BEX file for n plain bytes (the empty file has no block at all).
constexpr uint64_t EncryptedSize(uint64_t n) { return n == 0 ? kHeaderSize : kHeaderSize + n + PadCount(n); }

// True when the 4-byte header is well formed ("BEX" and a pad count 1..8).
bool HeaderValid(const uint8_t* h);
// True when the first three bytes are "BEX".
bool HasMagic(const uint8_t* h, size_t n);

// File procedures. key is used as given (TBlowFish's key rule applies); the
// target is written to a work file beside it and moved into place when
// complete, so on any failure the target stays as it was. A source that is
// missing or is the target itself gives false before anything is written.
bool IsEncryptedFile(const std::string& path);
bool EncryptFileTo(const std::string& source, const std::string& target, const std::string& key);
// False also when the source is not a BEX file or its header is damaged.
bool DecryptFileTo(const std::string& source, const std::string& target, const std::string& key);

}  // namespace vl::bex
