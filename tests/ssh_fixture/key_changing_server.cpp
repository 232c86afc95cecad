#include "tests/ssh_fixture/key_changing_server.h"

#include <stdexcept>

namespace ssh_fixture {
namespace {

bool write_all(ssh_channel channel, const std::string& text) {
  return ssh_channel_write(channel, text.data(), static_cast<std::uint32_t>(text.size())) ==
         static_cast<int>(text.size());
}

// Filler in small packets, so that the re-key starts close to its end and
// what follows it reaches the client right behind the new keys.
bool write_filler(ssh_channel channel) {
  const std::string piece(KeyChangingServer::FILLER_PIECE_BYTES, '.');
  for (std::uint64_t sent = 0; sent < KeyChangingServer::FILLER_BYTES; sent += piece.size()) {
    if (!write_all(channel, piece)) return false;
  }
  return true;
}

}  // namespace

KeyChangingServer::KeyChangingServer(std::string before, std::string after) {
  LibsshServerSetup setup;
  setup.bind = [this](ssh_bind bind) {
    first_fingerprint_ = add_host_key(bind, SSH_KEYTYPE_ED25519);
    second_fingerprint_ = add_host_key(bind, SSH_KEYTYPE_ECDSA_P256);
    // The first key exchange can only pick the first key.
    if (ssh_bind_options_set(bind, SSH_BIND_OPTIONS_HOSTKEY_ALGORITHMS, FIRST_ALGORITHM) != SSH_OK) {
      throw std::runtime_error("key-changing server: host key algorithms refused");
    }
  };
  setup.before_key_exchange = [](ssh_session session) {
    const std::uint64_t rekey_bytes = REKEY_BYTES;
    ssh_options_set(session, SSH_OPTIONS_REKEY_DATA, &rekey_bytes);
  };
  // Every later key exchange can only pick the second key.
  setup.after_key_exchange = [](ssh_session session) { ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, SECOND_ALGORITHM); };
  setup.shell = [before = std::move(before), after = std::move(after)](ssh_session session, ssh_channel channel, int) {
    if (write_all(channel, before) && write_filler(channel) && write_all(channel, after)) {
      wait_for_client_to_leave(session);
    }
  };
  server_ = std::make_unique<LibsshServer>(std::move(setup));
}

}  // namespace ssh_fixture
