#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "age/age_format.h"
#include "age/output_room.h"
#include "age/payload_chunks.h"
#include "lib/result.h"

namespace age {

struct EncryptOptions {
  // log2 of scrypt's N, from 1 to kMaxWorkFactor. Tests lower it for speed.
  int work_factor = kDefaultWorkFactor;
};

// Writes an age file for one passphrase into its output as plaintext
// arrives, holding at most one chunk: the header and payload nonce on open,
// each full chunk once the next byte shows it is not the last, the last
// chunk on finish. Chunks are sealed straight into the output's room; the
// full chunks of one write are sealed from the caller's bytes, into one room
// asked for at once, a long run of them on two threads. Errors are
// AppError::Crypto "age init: ...", "age write: ..." and "age finish: ...".
class Encryptor {
 public:
  static lib::Result<Encryptor> open(std::string_view passphrase, OutputRoom output,
                                     const EncryptOptions& options = {});

  lib::Result<void> write(std::span<const std::uint8_t> plaintext);
  lib::Result<void> finish();

 private:
  Encryptor(OutputRoom output, PayloadChunks chunks);

  lib::Result<void> seal(std::span<const std::uint8_t> plaintext, bool last, std::string_view step);
  lib::Result<void> seal_full_chunks(std::span<const std::uint8_t> plaintext);

  OutputRoom output_;
  PayloadChunks chunks_;
  std::vector<std::uint8_t> pending_;
  bool finished_ = false;
};

}  // namespace age
