/*
 * Turns plaintext that arrives in pieces into an encrypted file. open() makes a random file key,
 * wraps it under the passphrase, and writes the authenticated header and the payload nonce;
 * write() and finish() then append sealed chunks. A full chunk waits in pending_ until more data
 * or finish() settles whether it is the last, since that flag is sealed into it. A refused room
 * sets finished_, which makes later calls fail.
 */
#include "age/encryptor.h"

#include <sodium.h>

#include <algorithm>
#include <string>

#include "age/age_header.h"
#include "age/base64_text.h"
#include "age/key_derivation.h"
#include "age/scrypt_stanza.h"
#include "age/secret_bytes.h"

namespace age {
namespace {

lib::AppError failure(std::string_view step, const std::string& reason) {
  return lib::AppError::Crypto{std::string(step) + ": " + reason};
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Encryptor::Encryptor(OutputRoom output, PayloadChunks chunks) : output_(std::move(output)), chunks_(std::move(chunks)) {
  // pending_ is filled to kChunkSize at most, so this one allocation lasts and plaintext is not
  // left behind in buffers that a growing vector would free.
  pending_.reserve(kChunkSize);
}

lib::Result<Encryptor> Encryptor::open(std::string_view passphrase, OutputRoom output, const EncryptOptions& options) {
  if (!crypto_ready()) return failure("age init", "the crypto library did not start");
  if (options.work_factor < 1 || options.work_factor > kMaxWorkFactor) {
    return failure("age init", "work factor must be from 1 to " + std::to_string(kMaxWorkFactor));
  }
  const SecretBytes secret(passphrase);
  FileKey file_key;
  randombytes_buf(file_key.data(), file_key.size());
  auto stanza = scrypt_wrap(file_key, secret.span(), options.work_factor);
  if (!stanza) return failure("age init", "scrypt key derivation failed (out of memory?)");
  std::vector<Stanza> stanzas;
  stanzas.push_back(std::move(*stanza));
  std::string header = header_mac_input(stanzas);
  // The MAC is taken before it is appended, so it covers the header text up to, but not including,
  // the space in front of it.
  const Mac32 mac = header_mac(file_key.span(), text_bytes(header));
  header += ' ' + base64_encode(mac) + '\n';

  std::array<std::uint8_t, kPayloadNonceSize> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  auto room = output(header.size() + nonce.size());
  if (!room) return failure("age init", lib::to_string(room.error()));
  std::copy(header.begin(), header.end(), room.value().begin());
  std::copy(nonce.begin(), nonce.end(), room.value().begin() + static_cast<std::ptrdiff_t>(header.size()));
  return Encryptor(std::move(output), PayloadChunks(file_key.span(), nonce));
}

lib::Result<void> Encryptor::write(std::span<const std::uint8_t> plaintext) {
  if (finished_) return failure("age write", "the file is already finished");
  while (!plaintext.empty()) {
    // A full chunk followed by more data is not the last one.
    if (pending_.size() == kChunkSize) {
      if (auto sealed = seal(pending_, false, "age write"); !sealed) return sealed;
      pending_.clear();
    }
    // Needs pending_ empty, or the run would overtake held bytes. With 64 KiB chunks, 196,608
    // bytes give (196,608 - 1) / 65,536 = 2 chunks sealed here; the third, though full, has
    // nothing after it and goes to pending_.
    if (pending_.empty() && plaintext.size() > kChunkSize) {
      // Every full chunk with a byte after it, sealed from the caller's bytes.
      const std::size_t run = (plaintext.size() - 1) / kChunkSize * kChunkSize;
      if (auto sealed = seal_full_chunks(plaintext.first(run)); !sealed) return sealed;
      plaintext = plaintext.subspan(run);
      continue;
    }
    const std::size_t take = std::min(kChunkSize - pending_.size(), plaintext.size());
    pending_.insert(pending_.end(), plaintext.begin(), plaintext.begin() + static_cast<std::ptrdiff_t>(take));
    plaintext = plaintext.subspan(take);
  }
  return {};
}

lib::Result<void> Encryptor::finish() {
  if (finished_) return failure("age finish", "the file is already finished");
  // Set before sealing, so a finish() that gets no room cannot be repeated either.
  finished_ = true;
  // The last chunk is empty only when the whole plaintext is.
  return seal(pending_, true, "age finish");
}

lib::Result<void> Encryptor::seal_full_chunks(std::span<const std::uint8_t> plaintext) {
  auto room = output_(PayloadChunks::sealed_size(plaintext.size() / kChunkSize));
  if (!room) {
    // These chunks are not in the output, so a later write would leave a gap in the plaintext; the
    // encryptor is closed for good.
    finished_ = true;
    return failure("age write", lib::to_string(room.error()));
  }
  chunks_.seal_full_chunks(plaintext, room.value().data());
  return {};
}

lib::Result<void> Encryptor::seal(std::span<const std::uint8_t> plaintext, bool last, std::string_view step) {
  auto room = output_(plaintext.size() + kTagSize);
  if (!room) {
    finished_ = true;
    return failure(step, lib::to_string(room.error()));
  }
  chunks_.seal(plaintext, last, room.value().data());
  return {};
}

}  // namespace age
