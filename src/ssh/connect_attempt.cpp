#include "ssh/connect_attempt.h"

#include <libssh/server.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <variant>

#include "lib/unicode_text.h"
#include "wire/events/event_names.h"
#include "ssh/agent_socket.h"
#include "ssh/auth_methods.h"
#include "ssh/emit_event.h"
#include "ssh/host_address.h"
#include "ssh/host_key_identity.h"
#include "ssh/keys/private_key_import.h"
#include "ssh/libssh_failure.h"
#include "ssh/server_text.h"
#include "ssh/tcp_connect.h"

namespace ssh {
namespace {

using Outcome = IoWaiter::Outcome;

bool configure(ssh_session session, const wire::SshConnectConfig& config, const std::string& host, int fd) {
  const int off = 0;
  const std::uint64_t rekey_bytes = REKEY_BYTES;
  const std::uint32_t rekey_seconds = REKEY_SECONDS;
  const unsigned port = config.port;
  // No ~/.ssh/config, no known_hosts files: this host's settings alone.
  return ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &off) == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_HOST, host.c_str()) == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_PORT, &port) == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_USER, config.username.c_str()) == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null") == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_REKEY_DATA, &rekey_bytes) == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_REKEY_TIME, &rekey_seconds) == SSH_OK &&
         ssh_options_set(session, SSH_OPTIONS_FD, &fd) == SSH_OK;
}

struct Failure {
  std::string text;
  bool cancelled = false;
  bool server_quiet = false;
};

// Runs a non-blocking libssh step until it stops asking to be called again.
// `again` is the step's "call me again" code. A server that ends the
// connection meanwhile ends the step at once with its reason, one that says
// nothing until `deadline` with `quiet`; both texts follow `prefix`.
template <class Step>
std::variant<int, Failure> drive(ssh_session session, IoWaiter& waiter, TimePoint deadline, int again,
                                 const std::string& prefix, const std::string& quiet, Step step) {
  for (;;) {
    const int rc = step();
    if (rc != again) return rc;
    if (session_gone(session)) return Failure{prefix + libssh_failure_text(session)};
    switch (waiter.wait(ssh_get_fd(session), session_poll_events(session), deadline)) {
      case Outcome::TimedOut:
        return Failure{prefix + quiet, false, true};
      case Outcome::Cancelled:
        return Failure{"connection closed", true};
      case Outcome::Ready:
      case Outcome::Woken:
        break;
    }
  }
}

std::string login_quiet_text() {
  return "the server did not answer within " + std::to_string(LOGIN_REQUEST_LIMIT.count()) + " seconds";
}

// The user's verdict on an unknown key, shared with the answer callback.
struct Verdict {
  std::atomic<int> value{-1};  // -1 none yet, 0 refuse, 1 trust
};

enum class Trust { Trusted, Refused, Cancelled };

Trust ask_the_user(const AttemptSettings& settings, const AttemptServices& services, const HostKeyIdentity& key) {
  // The limit runs from the moment the question is put, not from whenever
  // this thread gets back to it after telling the windows.
  const TimePoint deadline = services.waiter->now() + HOST_KEY_QUESTION_LIMIT;
  auto verdict = std::make_shared<Verdict>();
  auto wake = services.wake;
  const std::uint64_t ticket = services.prompts->ask(settings.host_id, key.fingerprint, [verdict, wake](bool accept) {
    verdict->value.store(accept ? 1 : 0);
    wake();
  });
  emit_to_all(services.emitter, wire::events::SSH_HOST_KEY_FIRST_CONNECT,
              wire::HostKeyFirstConnectEvent{settings.host_id, key.fingerprint, key.algorithm});
  Trust trust = Trust::Refused;
  for (;;) {
    if (const int v = verdict->value.load(); v >= 0) {
      trust = v == 1 ? Trust::Trusted : Trust::Refused;
      break;
    }
    const Outcome waited = services.waiter->wait(-1, 0, deadline);
    if (waited == Outcome::TimedOut) break;
    if (waited == Outcome::Cancelled) {
      trust = Trust::Cancelled;
      break;
    }
  }
  services.prompts->withdraw(settings.host_id, ticket);
  return trust;
}

enum class Login { Accepted, Refused, Failed };
struct LoginResult {
  Login login = Login::Failed;
  Failure failure;
};

// What a finished login request came to.
LoginResult login_result(ssh_session session, int rc, const std::string& prefix) {
  switch (rc) {
    case SSH_AUTH_SUCCESS:
      return {Login::Accepted, {}};
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
      return {Login::Refused, {}};
    default:
      return {Login::Failed, {prefix + libssh_failure_text(session)}};
  }
}

// One login request, which has LOGIN_REQUEST_LIMIT to get its answer.
std::variant<int, Failure> login_request(ssh_session session, IoWaiter& waiter, const std::string& prefix,
                                         const std::function<int()>& step) {
  return drive(session, waiter, waiter.now() + LOGIN_REQUEST_LIMIT, SSH_AUTH_AGAIN, prefix, login_quiet_text(),
               step);
}

LoginResult login_step(ssh_session session, IoWaiter& waiter, const std::string& prefix,
                       const std::function<int()>& step) {
  auto done = login_request(session, waiter, prefix, step);
  if (auto* failure = std::get_if<Failure>(&done)) return {Login::Failed, std::move(*failure)};
  return login_result(session, std::get<int>(done), prefix);
}

LoginResult login_with_key(ssh_session session, IoWaiter& waiter, const wire::SshAuthConfig::Key& method) {
  keys::ImportedKey imported =
      keys::import_private_key(method.private_key, method.passphrase ? &*method.passphrase : nullptr);
  if (imported.problem) return {Login::Failed, {"parse private key: " + imported.problem->description}};
  // libssh picks rsa-sha2-512/256 for RSA keys from the server's list, so
  // OpenSSH servers that refuse SHA-1 signatures accept them.
  return login_step(session, waiter, "publickey auth: ",
                    [&] { return ssh_userauth_publickey(session, nullptr, imported.key.get()); });
}

LoginResult login_with_agent(ssh_session session, IoWaiter& waiter) {
  auto agent = connect_agent();
  if (auto* error = std::get_if<AgentError>(&agent)) {
    return {Login::Failed, {"connect ssh-agent: " + error->description}};
  }
  const int fd = std::get<AgentSocket>(agent).fd;
  auto count = agent_identity_count(fd);
  if (auto* error = std::get_if<AgentError>(&count)) {
    ::close(fd);
    return {Login::Failed, {"agent identities: " + error->description}};
  }
  if (std::get<std::size_t>(count) == 0) {
    ::close(fd);
    return {Login::Failed, {NO_AGENT_IDENTITIES}};
  }
  // The session closes the agent socket when it ends.
  ssh_set_agent_socket(session, fd);
  return login_step(session, waiter, "agent auth: ", [&] { return ssh_userauth_agent(session, nullptr); });
}

// Keyboard-interactive rounds a server may ask before the login counts as
// going nowhere.
constexpr int KEYBOARD_INTERACTIVE_ROUNDS = 8;

// Answers one keyboard-interactive round. The saved password answers the
// first hidden prompt of the login when it is asked alone; a round without
// questions gets an empty answer. Any other question (a one-time code after
// the password, a prompt shown as typed, a second question beside the
// password) is one Tolmo cannot answer: nothing is sent, and the login ends
// quoting it.
std::optional<Failure> answer_round(ssh_session session, const std::string& password, bool& password_given) {
  const int questions = ssh_userauth_kbdint_getnprompts(session);
  if (questions < 0) return Failure{"password auth: " + libssh_failure_text(session)};
  if (questions == 0) return std::nullopt;
  char echo = 0;
  const char* first = ssh_userauth_kbdint_getprompt(session, 0, &echo);
  const bool password_prompt = echo == 0 && !password_given;
  if (questions == 1 && password_prompt) {
    if (ssh_userauth_kbdint_setanswer(session, 0, password.c_str()) < 0) {
      return Failure{"password auth: " + libssh_failure_text(session)};
    }
    password_given = true;
    return std::nullopt;
  }
  // Beside a password prompt, the question that stops the login is the next.
  char next_echo = 0;
  const char* unanswerable = password_prompt ? ssh_userauth_kbdint_getprompt(session, 1, &next_echo) : first;
  const std::string_view prompt = lib::trim_whitespace(unanswerable != nullptr ? unanswerable : "");
  return Failure{"password auth: the server asks for " + quoted_server_text(prompt) + ", which Tolmo cannot answer"};
}

LoginResult login_keyboard_interactive(ssh_session session, IoWaiter& waiter, const std::string& password) {
  bool password_given = false;
  for (int round = 0; round < KEYBOARD_INTERACTIVE_ROUNDS; ++round) {
    auto done = login_request(session, waiter, "password auth: ",
                              [&] { return ssh_userauth_kbdint(session, nullptr, nullptr); });
    if (auto* failure = std::get_if<Failure>(&done)) return {Login::Failed, std::move(*failure)};
    if (std::get<int>(done) != SSH_AUTH_INFO) return login_result(session, std::get<int>(done), "password auth: ");
    if (auto failure = answer_round(session, password, password_given)) return {Login::Failed, std::move(*failure)};
  }
  return {Login::Failed,
          {"password auth: the server's keyboard-interactive login asked more than " +
           std::to_string(KEYBOARD_INTERACTIVE_ROUNDS) + " rounds of questions"}};
}

// The password method; a server that does not take it but offers
// keyboard-interactive gets the password as the answer to its prompt.
LoginResult login_with_password(ssh_session session, IoWaiter& waiter, const std::string& password) {
  LoginResult result = login_step(session, waiter, "password auth: ",
                                  [&] { return ssh_userauth_password(session, nullptr, password.c_str()); });
  const int offered = ssh_userauth_list(session, nullptr);
  if (result.login != Login::Refused || (offered & SSH_AUTH_METHOD_PASSWORD) != 0 ||
      (offered & SSH_AUTH_METHOD_INTERACTIVE) == 0) {
    return result;
  }
  return login_keyboard_interactive(session, waiter, password);
}

LoginResult log_in(ssh_session session, IoWaiter& waiter, const wire::SshAuthConfig& auth) {
  return std::visit(
      [&](const auto& method) -> LoginResult {
        using M = std::decay_t<decltype(method)>;
        if constexpr (std::is_same_v<M, wire::SshAuthConfig::Password>) {
          return login_with_password(session, waiter, method.password);
        } else if constexpr (std::is_same_v<M, wire::SshAuthConfig::Key>) {
          return login_with_key(session, waiter, method);
        } else {
          return login_with_agent(session, waiter);
        }
      },
      auth.method);
}

// A refusal: of these credentials, or of every login of this kind.
std::string refusal_text(ssh_session session, const wire::SshAuthConfig& auth) {
  const int offered = ssh_userauth_list(session, nullptr);
  if (offered == 0 || offers_a_fitting_method(auth, offered)) return AUTH_REFUSED;
  return no_fitting_method_text(auth, offered);
}

AttemptOutcome failed(Failure failure) {
  AttemptOutcome outcome;
  outcome.error = std::move(failure.text);
  outcome.cancelled = failure.cancelled;
  outcome.server_quiet = failure.server_quiet;
  return outcome;
}

}  // namespace

AttemptOutcome connect_and_authenticate(const AttemptSettings& settings, const AttemptServices& services) {
  IoWaiter& waiter = *services.waiter;
  const wire::SshConnectConfig& config = *settings.config;
  const TimePoint deadline = waiter.now() + CONNECT_LIMIT;

  const std::string host = resolvable_host(config.hostname);
  auto tcp = tcp_connect(host, config.port, deadline, waiter);
  if (auto* error = std::get_if<TcpFailed>(&tcp)) {
    if (error->cancelled) return failed({"connection closed", true});
    return failed({"connect: " + error->description});
  }
  const int fd = std::get<TcpConnected>(tcp).fd;
  UniqueSession session(ssh_new());
  if (!session || !configure(session.get(), config, host, fd)) {
    ::close(fd);
    return failed({"connect: cannot set up the SSH session"});
  }
  ssh_set_blocking(session.get(), 0);
  // The server may offer channels (agent, X11, forwarded-tcpip) and other
  // requests; while connecting none was asked for, so every one is refused
  // instead of queued. The session's own handler takes over once it is up.
  ssh_set_message_callback(session.get(), refuse_server_message, nullptr);

  auto connected = drive(session.get(), waiter, deadline, SSH_AGAIN, "connect: ", "timed out",
                         [&] { return ssh_connect(session.get()); });
  if (auto* failure = std::get_if<Failure>(&connected)) return failed(std::move(*failure));
  if (std::get<int>(connected) != SSH_OK) return failed({"connect: " + libssh_failure_text(session.get())});

  ssh_key raw_key = nullptr;
  if (ssh_get_server_publickey(session.get(), &raw_key) != SSH_OK) {
    return failed({"connect: " + libssh_failure_text(session.get())});
  }
  const HostKeyIdentity key = host_key_identity(raw_key);
  ssh_key_free(raw_key);

  AttemptOutcome outcome;
  outcome.fingerprint = key.fingerprint;
  if (settings.known_fingerprint) {
    if (*settings.known_fingerprint != key.fingerprint) {
      emit_to_all(services.emitter, wire::events::SSH_HOST_KEY_MISMATCH,
                  wire::HostKeyMismatchEvent{settings.host_id, *settings.known_fingerprint, key.fingerprint,
                                                 key.algorithm});
      disconnect_session(session.get());
      AttemptOutcome mismatch = failed({std::string("connect: ") + HOST_KEY_REFUSED});
      mismatch.key_mismatch = true;
      return mismatch;
    }
  } else {
    switch (ask_the_user(settings, services, key)) {
      case Trust::Trusted:
        outcome.accepted_now = true;
        break;
      case Trust::Refused:
        // The server learns why the connection ends: a disconnect, not a drop.
        disconnect_session(session.get());
        return failed({std::string("connect: ") + HOST_KEY_REFUSED});
      case Trust::Cancelled:
        return failed({"connection closed", true});
    }
  }

  LoginResult login = log_in(session.get(), waiter, config.auth);
  switch (login.login) {
    case Login::Accepted:
      outcome.session = std::move(session);
      return outcome;
    case Login::Refused:
      return failed({refusal_text(session.get(), config.auth)});
    case Login::Failed:
      break;
  }
  AttemptOutcome failure = failed(std::move(login.failure));
  failure.retry_trusted = outcome.accepted_now && !failure.cancelled && !ssh_is_connected(session.get());
  failure.fingerprint = outcome.fingerprint;
  return failure;
}

}  // namespace ssh
