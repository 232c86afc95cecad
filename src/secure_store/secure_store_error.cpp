/*
 * Turns a failed keyring operation into text: its kind picks the prefix and the message follows
 * unchanged.
 */
#include "secure_store/secure_store_error.h"

namespace secure_store {

std::string to_string(const SecureStoreError& error) {
  switch (error.kind) {
    case SecureStoreError::Kind::Unavailable: return "secure store unavailable: " + error.message;
    case SecureStoreError::Kind::Backend: return "secure store backend error: " + error.message;
  }
  return error.message;
}

}  // namespace secure_store
