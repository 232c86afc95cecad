#include "age/age_file.h"

#include <algorithm>
#include <new>
#include <string>

#include "age/age_format.h"
#include "age/decryptor.h"
#include "age/huge_page_area.h"

namespace age {
namespace {

// The header of one scrypt stanza is well under this.
constexpr std::size_t kHeaderAllowance = 256;

// Room at the end of out, which is to end up about full_size bytes long.
// The first call reserves that, in huge pages where it is large, so the
// buffer is never moved while it grows. A refused allocation is an error,
// not an abort.
OutputRoom room_in(std::vector<std::uint8_t>& out, std::size_t full_size) {
  return [&out, full_size](std::size_t size) -> lib::Result<std::span<std::uint8_t>> {
    const auto refused = [full_size] {
      return lib::AppError::Other{"not enough memory for " + std::to_string(full_size) + " bytes"};
    };
    try {
      if (out.capacity() < full_size) {
        out.reserve(full_size);
        advise_huge_pages(out.data(), out.capacity());
      }
      const std::size_t at = out.size();
      out.resize(at + size);
      return std::span<std::uint8_t>(out).subspan(at);
    } catch (const std::bad_alloc&) {
      return refused();
    } catch (const std::length_error&) {
      return refused();
    }
  };
}

std::size_t ciphertext_size(std::size_t plaintext_size) {
  const std::size_t chunks = std::max<std::size_t>(1, (plaintext_size + kChunkSize - 1) / kChunkSize);
  return kHeaderAllowance + kPayloadNonceSize + plaintext_size + chunks * kTagSize;
}

}  // namespace

lib::Result<std::vector<std::uint8_t>> age_encrypt(std::span<const std::uint8_t> plaintext,
                                                   std::string_view passphrase, const EncryptOptions& options) {
  std::vector<std::uint8_t> out;
  const std::size_t full_size = ciphertext_size(plaintext.size());
  auto room = room_in(out, full_size);
  // The ciphertext's memory, reserved before the key derivation, serves it
  // as its work area where it is large enough: its pages are then faulted
  // in and cleared once, not once for each.
  if (auto reserved = room(0); !reserved) {
    return lib::AppError::Crypto{"age init: " + lib::to_string(reserved.error())};
  }
  auto encryptor = [&] {
    const LentMemory lent(std::span<std::uint8_t>(out.data(), out.capacity()));
    return Encryptor::open(passphrase, std::move(room), options);
  }();
  if (!encryptor) return encryptor.error();
  if (auto written = encryptor.value().write(plaintext); !written) return written.error();
  if (auto finished = encryptor.value().finish(); !finished) return finished.error();
  return out;
}

lib::Result<std::vector<std::uint8_t>> age_decrypt(std::span<const std::uint8_t> ciphertext,
                                                   std::string_view passphrase) {
  // The plaintext is always shorter than the file.
  std::vector<std::uint8_t> out;
  Decryptor decryptor(passphrase, room_in(out, ciphertext.size()));
  if (auto written = decryptor.write(ciphertext); !written) return written.error();
  if (auto finished = decryptor.finish(); !finished) return finished.error();
  return out;
}

bool is_age_file(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kVersionLine.size() && std::equal(kVersionLine.begin(), kVersionLine.end(), bytes.begin());
}

}  // namespace age
