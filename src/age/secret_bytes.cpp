/*
 * Copies a passphrase into heap memory of its own and wipes that memory on destruction.
 */
#include "age/secret_bytes.h"

#include <cstring>

namespace age {

SecretBytes::SecretBytes(std::string_view text)
    : bytes_(std::make_unique<std::uint8_t[]>(text.size())), size_(text.size()) {
  if (size_ != 0) std::memcpy(bytes_.get(), text.data(), size_);
}

SecretBytes::~SecretBytes() {
  // A moved-from object has a null pointer but still its old size, so the pointer decides.
  if (bytes_) sodium_memzero(bytes_.get(), size_);
}

}  // namespace age
