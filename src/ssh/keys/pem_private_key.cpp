#include "ssh/keys/pem_private_key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>

namespace ssh::keys {
namespace {

struct PemPassphrase {
  const std::string* passphrase = nullptr;
  bool asked = false;
};

int give_passphrase(char* buffer, int size, int, void* userdata) {
  auto* ask = static_cast<PemPassphrase*>(userdata);
  ask->asked = true;
  if (ask->passphrase == nullptr || ask->passphrase->size() > static_cast<std::size_t>(size)) return -1;
  std::memcpy(buffer, ask->passphrase->data(), ask->passphrase->size());
  return static_cast<int>(ask->passphrase->size());
}

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

PemReading read_pem_private_key(const std::string& text, const std::string* passphrase) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  PemPassphrase ask{passphrase};
  UniquePkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, give_passphrase, &ask));
  // The reasons stay in OpenSSL's queue of this thread otherwise.
  ERR_clear_error();
  return {std::move(key), ask.asked};
}

}  // namespace ssh::keys
