#include "age/age_file.h"

#include <algorithm>
#include <new>
#include <string>

#include "age/age_format.h"
#include "age/decryptor.h"

namespace age {
namespace {

// The header of one scrypt stanza is well under this.
constexpr std::size_t kHeaderAllowance = 256;

OutputSink append_to(std::vector<std::uint8_t>& out) {
  return [&out](std::span<const std::uint8_t> bytes) -> lib::Result<void> {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return {};
  };
}

// Room for the whole output at once, so a large buffer is never doubled
// while it grows; a refused allocation is an error, not an abort.
lib::Result<void> reserve(std::vector<std::uint8_t>& out, std::size_t size, std::string_view step) {
  try {
    out.reserve(size);
  } catch (const std::bad_alloc&) {
    return lib::AppError::Crypto{std::string(step) + ": not enough memory for " + std::to_string(size) + " bytes"};
  } catch (const std::length_error&) {
    return lib::AppError::Crypto{std::string(step) + ": not enough memory for " + std::to_string(size) + " bytes"};
  }
  return {};
}

std::size_t ciphertext_size(std::size_t plaintext_size) {
  const std::size_t chunks = std::max<std::size_t>(1, (plaintext_size + kChunkSize - 1) / kChunkSize);
  return kHeaderAllowance + kPayloadNonceSize + plaintext_size + chunks * kTagSize;
}

}  // namespace

lib::Result<std::vector<std::uint8_t>> age_encrypt(std::span<const std::uint8_t> plaintext,
                                                   std::string_view passphrase, const EncryptOptions& options) {
  std::vector<std::uint8_t> out;
  if (auto reserved = reserve(out, ciphertext_size(plaintext.size()), "age init"); !reserved) return reserved.error();
  auto encryptor = Encryptor::open(passphrase, append_to(out), options);
  if (!encryptor) return encryptor.error();
  if (auto written = encryptor.value().write(plaintext); !written) return written.error();
  if (auto finished = encryptor.value().finish(); !finished) return finished.error();
  return out;
}

lib::Result<std::vector<std::uint8_t>> age_decrypt(std::span<const std::uint8_t> ciphertext,
                                                   std::string_view passphrase) {
  // The plaintext is always shorter than the file.
  std::vector<std::uint8_t> out;
  if (auto reserved = reserve(out, ciphertext.size(), "age read"); !reserved) return reserved.error();
  Decryptor decryptor(passphrase, append_to(out));
  if (auto written = decryptor.write(ciphertext); !written) return written.error();
  if (auto finished = decryptor.finish(); !finished) return finished.error();
  return out;
}

bool is_age_file(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kVersionLine.size() && std::equal(kVersionLine.begin(), kVersionLine.end(), bytes.begin());
}

}  // namespace age
