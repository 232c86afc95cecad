#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "age/age_format.h"
#include "age/age_header.h"
#include "age/output_room.h"
#include "age/payload_chunks.h"
#include "age/secret_bytes.h"
#include "lib/result.h"

namespace age {

// Reads an age file for one passphrase as its bytes arrive and opens each
// chunk straight into the output's room; a chunk that does not authenticate
// leaves its room with no plaintext of it and ends the stream, whose output
// is then to be dropped. Holds the header (at most kMaxHeaderSize) and one
// sealed chunk, whatever the file's size; a full chunk is held until the
// next byte or the end shows whether it is the last (one that a single write
// brings whole with more after it is opened from the caller's bytes). Errors are AppError::Crypto: "age open: ..." for the header,
// "unexpected age recipient type", "incorrect passphrase" for anything in
// unwrapping the file key or checking the header MAC, "age read: ..." for
// the payload. After an error every call returns that error again.
class Decryptor {
 public:
  Decryptor(std::string_view passphrase, OutputRoom output);

  lib::Result<void> write(std::span<const std::uint8_t> ciphertext);
  // The end of the file: opens the held chunk as the last one.
  lib::Result<void> finish();

 private:
  enum class Stage { Header, Nonce, Chunks, Finished };

  lib::Result<void> write_header(std::span<const std::uint8_t>& input);
  lib::Result<void> unlock(const Header& header);
  lib::Result<void> write_payload(std::span<const std::uint8_t> input);
  lib::Result<void> open_full_chunk(std::span<const std::uint8_t> sealed);
  lib::Result<void> open_last_chunk();
  lib::Result<void> fail(lib::AppError error);

  SecretBytes passphrase_;
  OutputRoom output_;
  Stage stage_ = Stage::Header;
  std::optional<lib::AppError> failure_;
  std::vector<std::uint8_t> header_;
  std::array<std::uint8_t, kPayloadNonceSize> nonce_{};
  std::size_t nonce_size_ = 0;
  std::optional<SecretKey<kFileKeySize>> file_key_;
  std::optional<PayloadChunks> chunks_;
  std::vector<std::uint8_t> pending_;
};

}  // namespace age
