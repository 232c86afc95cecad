#pragma once

#include <string>
#include <utility>
#include <variant>

namespace secure_store {

// A failed keyring operation. Unavailable: no Secret Service could be
// reached, so the legacy key file takes over. Backend: a keyring exists but
// a later step failed; after a load this forbids inventing a fresh key.
struct SecureStoreError {
  enum class Kind { Unavailable, Backend };
  Kind kind;
  std::string message;

  static SecureStoreError unavailable(std::string message) { return {Kind::Unavailable, std::move(message)}; }
  static SecureStoreError backend(std::string message) { return {Kind::Backend, std::move(message)}; }
};

// "secure store unavailable: {}" or "secure store backend error: {}".
std::string to_string(const SecureStoreError& error);

// The value of a keyring operation, or why it failed.
template <class T>
using SecureStoreResult = std::variant<T, SecureStoreError>;

}  // namespace secure_store
