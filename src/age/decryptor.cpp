/*
 * Decrypts an age file that arrives in pieces of any size. Bytes collect in header_ until the
 * header parses; unlock() then recovers the file key and checks the header's MAC, the nonce is
 * gathered, and the payload is opened chunk by chunk into room supplied by output_. The last chunk
 * is sealed differently from the others, so one chunk is held back in pending_ until more data or
 * finish() shows which kind it is. The plaintext is complete only once finish() has succeeded.
 */
#include "age/decryptor.h"

#include <sodium.h>

#include <algorithm>
#include <string>

#include "age/key_derivation.h"
#include "age/scrypt_stanza.h"

namespace age {
namespace {

lib::AppError crypto(std::string message) { return lib::AppError::Crypto{std::move(message)}; }

lib::AppError read_error(const std::string& reason) { return crypto("age read: " + reason); }

}  // namespace

Decryptor::Decryptor(std::string_view passphrase, OutputRoom output)
    : passphrase_(passphrase), output_(std::move(output)) {}

// Makes an error permanent: later calls to write() and finish() return the stored failure_. The
// keys are dropped at once, and the error is handed back so that callers can return the result
// directly.
lib::Result<void> Decryptor::fail(lib::AppError error) {
  failure_ = error;
  stage_ = Stage::Finished;
  file_key_.reset();
  chunks_.reset();
  return error;
}

lib::Result<void> Decryptor::write(std::span<const std::uint8_t> ciphertext) {
  if (failure_) return *failure_;
  switch (stage_) {
    case Stage::Header: return write_header(ciphertext);
    case Stage::Nonce:
    case Stage::Chunks: return write_payload(ciphertext);
    case Stage::Finished: return fail(read_error("the file is already finished"));
  }
  return {};
}

// input is a reference, so the bytes taken here are gone from it and the rest can go on to
// write_payload().
lib::Result<void> Decryptor::write_header(std::span<const std::uint8_t>& input) {
  if (!crypto_ready()) return fail(crypto("age open: the crypto library did not start"));
  const std::size_t take = std::min(kMaxHeaderSize - header_.size(), input.size());
  header_.insert(header_.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
  input = input.subspan(take);
  HeaderParse parse = parse_header(header_);
  if (const auto* invalid = std::get_if<HeaderInvalid>(&parse)) return fail(crypto("age open: " + invalid->reason));
  // Nothing is lost by returning here: a full header_ would have been reported as invalid, so
  // header_ had room for all of input.
  if (std::holds_alternative<HeaderIncomplete>(parse)) return {};
  const Header& header = std::get<Header>(parse);
  // Must come before header_ is cleared, since the MAC is computed over the bytes still in it.
  if (auto unlocked = unlock(header); !unlocked) return unlocked;

  // What came after the header in the same writes is the payload's start.
  const std::vector<std::uint8_t> rest(header_.begin() + static_cast<std::ptrdiff_t>(header.size), header_.end());
  header_.clear();
  header_.shrink_to_fit();
  stage_ = Stage::Nonce;
  if (auto written = write_payload(rest); !written) return written;
  return write_payload(input);
}

lib::Result<void> Decryptor::unlock(const Header& header) {
  const auto is_scrypt = [](const Stanza& stanza) { return stanza.type == kScryptType; };
  const auto scrypt = std::find_if(header.stanzas.begin(), header.stanzas.end(), is_scrypt);
  if (scrypt == header.stanzas.end()) return fail(crypto("unexpected age recipient type"));
  if (header.stanzas.size() != 1) return fail(crypto("age open: a scrypt stanza must be the only recipient"));
  file_key_ = scrypt_unwrap(*scrypt, passphrase_.span());
  if (!file_key_) return fail(crypto("incorrect passphrase"));
  // The MAC is taken over the bytes as received, not over a rebuilt header. A changed header
  // therefore gives the same message as a wrong passphrase.
  const Mac32 mac = header_mac(file_key_->span(), std::span<const std::uint8_t>(header_).first(header.mac_input_size));
  if (sodium_memcmp(mac.data(), header.mac.data(), mac.size()) != 0) return fail(crypto("incorrect passphrase"));
  return {};
}

lib::Result<void> Decryptor::write_payload(std::span<const std::uint8_t> input) {
  if (stage_ == Stage::Nonce) {
    // The nonce may be split over writes: after 10 bytes, the next write gives up at most 6.
    const std::size_t take = std::min(kPayloadNonceSize - nonce_size_, input.size());
    std::copy_n(input.begin(), take, nonce_.begin() + static_cast<std::ptrdiff_t>(nonce_size_));
    nonce_size_ += take;
    input = input.subspan(take);
    if (nonce_size_ < kPayloadNonceSize) return {};
    chunks_.emplace(file_key_->span(), nonce_);
    // The file key is needed only to set up chunks_, so it is not kept during the payload.
    file_key_.reset();
    pending_.reserve(kSealedChunkSize);
    stage_ = Stage::Chunks;
  }
  while (!input.empty()) {
    // A full chunk followed by more data is not the last one.
    if (pending_.size() == kSealedChunkSize) {
      if (auto opened = open_full_chunk(pending_); !opened) return opened;
      pending_.clear();
    }
    // Opens chunks straight from the input, without a copy. The test is > and not >=, because a
    // chunk that ends the input may be the last: given two sealed chunks, 131104 bytes, the first
    // is opened here and the second waits in pending_.
    if (pending_.empty() && input.size() > kSealedChunkSize) {
      if (auto opened = open_full_chunk(input.first(kSealedChunkSize)); !opened) return opened;
      input = input.subspan(kSealedChunkSize);
      continue;
    }
    const std::size_t take = std::min(kSealedChunkSize - pending_.size(), input.size());
    pending_.insert(pending_.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
    input = input.subspan(take);
  }
  return {};
}

lib::Result<void> Decryptor::open_full_chunk(std::span<const std::uint8_t> sealed) {
  // The room is taken before the chunk is authenticated, so after a failure the output must be
  // discarded, as age_decrypt() does.
  auto room = output_(kChunkSize);
  if (!room) return fail(read_error(lib::to_string(room.error())));
  if (!chunks_->open(sealed, false, room.value().data())) {
    // It may be a full last chunk with bytes after it.
    if (chunks_->open(sealed, true, room.value().data())) return fail(read_error("data follows the last chunk"));
    return fail(read_error("chunk " + std::to_string(chunks_->count()) + " does not authenticate"));
  }
  return {};
}

lib::Result<void> Decryptor::finish() {
  if (failure_) return *failure_;
  switch (stage_) {
    case Stage::Header:
      return fail(crypto(header_.empty() ? "age open: the file is empty" : "age open: the header is cut short"));
    case Stage::Nonce: return fail(read_error("the payload nonce is cut short"));
    case Stage::Chunks: return open_last_chunk();
    case Stage::Finished: return fail(read_error("the file is already finished"));
  }
  return {};
}

lib::Result<void> Decryptor::open_last_chunk() {
  if (pending_.empty()) {
    return fail(read_error(chunks_->count() == 0 ? "the payload has no chunks"
                                                 : "the payload is cut short before its last chunk"));
  }
  // Keeps the subtraction below from wrapping around; exactly 16 bytes is a tag with no plaintext
  // and asks for room of 0.
  if (pending_.size() < kTagSize) return fail(read_error("the last chunk is cut short"));
  auto room = output_(pending_.size() - kTagSize);
  if (!room) return fail(read_error(lib::to_string(room.error())));
  // A payload cut at a chunk boundary fails here, because the chunk left in pending_ was not
  // sealed as the last one.
  if (!chunks_->open(pending_, true, room.value().data())) {
    return fail(read_error("the last chunk (" + std::to_string(chunks_->count()) +
                           ") does not authenticate; the payload is damaged or cut short"));
  }
  // Empty plaintext is stored as a single chunk of just a tag, so an empty chunk passes unless
  // count() is above 1.
  if (room.value().empty() && chunks_->count() > 1) return fail(read_error("the last chunk is empty"));
  stage_ = Stage::Finished;
  chunks_.reset();
  return {};
}

}  // namespace age
