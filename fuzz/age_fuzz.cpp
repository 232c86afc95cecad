// Feeds arbitrary bytes to the age decryptor, whole and split where the
// input says. The first byte picks the split size and the passphrase is
// fixed, so the fuzzer can find files that get past the key unwrap by
// learning the seeds' bytes. Seeds: files of work factor 1 (see
// make_age_seeds.sh).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "age/age_file.h"
#include "age/age_header.h"
#include "age/decryptor.h"
#include "age/scrypt_stanza.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t split = 1 + data[0] * 97;
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  // Work factors the format allows but that take seconds and gigabytes
  // each would only slow the search; the refusal above the limit is
  // reached through the text check all the same.
  const age::HeaderParse header = age::parse_header(file);
  if (const auto* parsed = std::get_if<age::Header>(&header)) {
    for (const age::Stanza& stanza : parsed->stanzas) {
      const auto params = age::read_scrypt_params(stanza);
      if (params && params->work_factor > 4) return 0;
    }
  }
  auto whole = age::age_decrypt(file, "fuzz");

  std::vector<std::uint8_t> plain;
  age::Decryptor decryptor("fuzz", [&](std::size_t size) -> lib::Result<std::span<std::uint8_t>> {
    plain.resize(plain.size() + size);
    return std::span<std::uint8_t>(plain).last(size);
  });
  bool ok = true;
  for (std::size_t at = 0; ok && at < file.size(); at += split) {
    ok = static_cast<bool>(decryptor.write(file.subspan(at, std::min(split, file.size() - at))));
  }
  if (ok) ok = static_cast<bool>(decryptor.finish());
  // Splitting never changes the outcome or the plaintext.
  if (ok != whole.ok() || (ok && plain != whole.value())) __builtin_trap();
  return 0;
}
