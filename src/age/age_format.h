#pragma once

#include <cstddef>
#include <string_view>

// Constants of the age v1 file format with a passphrase (scrypt) recipient.
namespace age {

inline constexpr std::string_view kVersionLine = "age-encryption.org/v1";
inline constexpr std::string_view kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view kScryptType = "scrypt";
inline constexpr std::string_view kScryptSaltLabel = "age-encryption.org/v1/scrypt";

inline constexpr std::size_t kFileKeySize = 16;
inline constexpr std::size_t kScryptSaltSize = 16;
inline constexpr std::size_t kMacSize = 32;
inline constexpr std::size_t kPayloadNonceSize = 16;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kSealedChunkSize = kChunkSize + kTagSize;
// Stanza bodies are base64 wrapped at this many columns.
inline constexpr std::size_t kBodyColumns = 64;

// What `age -p` writes; files of ours open in the age CLI at its own speed.
inline constexpr int kDefaultWorkFactor = 18;
// The age CLI's own limit: 2^22 scrypt blocks take 4 GiB, and a file is
// outside input, so anything above is refused before memory is taken.
inline constexpr int kMaxWorkFactor = 22;

// A header larger than this is not one we could have to read: a single
// passphrase stanza takes under 200 bytes. Bounds the memory a hostile
// file can make us hold before its first chunk.
inline constexpr std::size_t kMaxHeaderSize = 64 * 1024;

}  // namespace age
