/*
 * Runs an SSH server on a background thread over a loopback socket. The constructor lets the setup
 * prepare the bind, opens the listener and starts the thread. serve() accepts a socket and passes
 * it to serve_one(), which does the key exchange, lets accept_shell() answer the login and channel
 * requests, and then calls the setup's shell. The mutex guards client_fd_ and stopping_; through
 * them and an eventfd the destructor wakes the thread from a poll or a blocked read and joins it.
 */
#include "tests/ssh_fixture/libssh_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/ssh_fixture/sshd_fixture.h"

namespace ssh_fixture {
namespace {

// libssh allocates both the hash and its text form, so the text is copied into a std::string and
// each is freed with its own libssh function.
std::string fingerprint_of(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
    throw std::runtime_error("libssh server: no fingerprint");
  }
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  std::string fingerprint = text;
  ssh_string_free_char(text);
  ssh_clean_pubkey_hash(&hash);
  return fingerprint;
}

// Puts the questions as one keyboard-interactive round.
void ask_questions(ssh_message message, const std::vector<std::pair<std::string, bool>>& questions) {
  std::vector<const char*> prompts;
  std::vector<char> echo;
  // The prompts point into the strings of `questions`, so the loop binds by reference; a copied
  // pair would leave dangling pointers for the request below.
  for (const auto& [prompt, shown] : questions) {
    prompts.push_back(prompt.c_str());
    echo.push_back(shown ? 1 : 0);
  }
  ssh_message_auth_interactive_request(message, "", "", static_cast<unsigned int>(prompts.size()), prompts.data(),
                                       echo.data());
}

// Answers the login and channel requests until the client has a shell;
// the shell's channel, or none when the client left first.
ssh_channel accept_shell(ssh_session session, const LibsshServerSetup& setup) {
  const bool keyboard = !setup.keyboard_questions.empty();
  const int methods = keyboard ? SSH_AUTH_METHOD_INTERACTIVE : SSH_AUTH_METHOD_PASSWORD;
  ssh_channel channel = nullptr;
  for (;;) {
    ssh_message message = ssh_message_get(session);
    // No message means that the session has ended or failed, so there will be no shell.
    if (message == nullptr) return nullptr;
    const int type = ssh_message_type(message);
    const int subtype = ssh_message_subtype(message);
    bool shell = false;
    // A login by the method that is not on offer falls through to the last branch, which refuses
    // it and names the right one.
    if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_PASSWORD && !keyboard) {
      ssh_message_auth_reply_success(message, 0);
    } else if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_INTERACTIVE && keyboard) {
      // This method comes in two steps: the client's request gets the questions, and its next
      // message, the response, is accepted without looking at the answers.
      if (ssh_message_auth_kbdint_is_response(message)) {
        ssh_message_auth_reply_success(message, 0);
      } else {
        ask_questions(message, setup.keyboard_questions);
      }
    } else if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && channel == nullptr) {
      channel = ssh_message_channel_request_open_reply_accept(message);
    } else if (type == SSH_REQUEST_CHANNEL && (subtype == SSH_CHANNEL_REQUEST_PTY || subtype == SSH_CHANNEL_REQUEST_SHELL)) {
      // A terminal request is granted and the loop goes on; a shell request also ends it, once the
      // message is freed.
      ssh_message_channel_request_reply_success(message);
      shell = subtype == SSH_CHANNEL_REQUEST_SHELL;
    } else {
      // The refusal carries the list of allowed methods, so a client that first probes with "none"
      // learns what to try next.
      if (type == SSH_REQUEST_AUTH) ssh_message_auth_set_methods(message, methods);
      ssh_message_reply_default(message);
    }
    ssh_message_free(message);
    if (shell) return channel;
  }
}

}  // namespace

std::string add_host_key(ssh_bind bind, ssh_keytypes_e type) {
  ssh_key key = nullptr;
  if (ssh_pki_generate(type, type == SSH_KEYTYPE_ECDSA_P256 ? 256 : 0, &key) != SSH_OK) {
    throw std::runtime_error("libssh server: no host key");
  }
  // The fingerprint is read before the import, because the bind then owns the key; for the same
  // reason nothing frees it here.
  std::string fingerprint = fingerprint_of(key);
  if (ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
    throw std::runtime_error("libssh server: host key refused");
  }
  return fingerprint;
}

void wait_for_client_to_leave(ssh_session session) {
  while (ssh_message message = ssh_message_get(session)) {
    ssh_message_reply_default(message);
    ssh_message_free(message);
  }
}

LibsshServer::LibsshServer(LibsshServerSetup setup) : setup_(std::move(setup)), bind_(ssh_bind_new()) {
  // The thread starts last: it uses the bind, the listener and the eventfd, so all three must be
  // ready by then.
  setup_.bind(bind_);
  listener_ = listen_on_loopback(port_);
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { serve(); });
}

LibsshServer::~LibsshServer() {
  {
    // Under the lock there are two cases: the thread has published its socket and it is shut down
    // here, or the thread will see stopping_ after its next accept. The shutdown ends blocked
    // reads but leaves closing to the session.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (client_fd_ >= 0) ::shutdown(client_fd_, SHUT_RDWR);
  }
  // An eventfd takes an 8-byte number; any non-zero value makes it readable and so ends the poll
  // in serve().
  const std::uint64_t one = 1;
  (void)::write(stop_fd_, &one, sizeof one);
  // The descriptors and the bind are released after the join, since the thread uses them until it
  // returns.
  thread_.join();
  ::close(listener_);
  ::close(stop_fd_);
  ssh_bind_free(bind_);
}

void LibsshServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(mutex_);
      // The destructor may have run between the poll and this point. It could not shut down a
      // socket it did not know of, so the thread drops it here.
      if (stopping_) {
        ::close(fd);
        return;
      }
      client_fd_ = fd;
    }
    ++connections_;
    serve_one(fd);
  }
}

void LibsshServer::serve_one(int fd) {
  ssh_session session = ssh_new();
  setup_.before_key_exchange(session);
  if (ssh_bind_accept_fd(bind_, session, fd) == SSH_OK && ssh_handle_key_exchange(session) == SSH_OK) {
    setup_.after_key_exchange(session);
    ssh_set_auth_methods(session,
                         setup_.keyboard_questions.empty() ? SSH_AUTH_METHOD_PASSWORD : SSH_AUTH_METHOD_INTERACTIVE);
    if (ssh_channel channel = accept_shell(session, setup_)) {
      setup_.shell(session, channel, fd);
      ssh_channel_free(channel);
    }
  }
  {
    // The socket is forgotten before ssh_free closes it; otherwise the destructor could shut down
    // an unrelated descriptor that got the same number.
    std::lock_guard lock(mutex_);
    client_fd_ = -1;
  }
  // The session closes the socket it was given.
  ssh_free(session);
}

}  // namespace ssh_fixture
