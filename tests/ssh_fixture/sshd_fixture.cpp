/*
 * Runs real sshd and ssh-agent processes for tests, each with its files and log in a temporary
 * folder. The Sshd constructor writes the authorized keys, any PAM files and the configuration,
 * has sshd check that configuration and then calls start(), which repeats launch() on new ports
 * while the chosen one is taken. KeyStore supplies the keys, generated once and shared between
 * processes. The log is the link between a server and its fixture: launch() reads from it that
 * sshd is up, and tests wait on it. The free functions for files, processes, commands and loopback
 * sockets serve both classes and other fixtures.
 */
#include "tests/ssh_fixture/sshd_fixture.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "src/lib/tests/stop_child.h"
#include "tests/port_owner/port_owner.h"

extern char** environ;

namespace ssh_fixture {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;

std::string current_user() {
  const passwd* pw = ::getpwuid(::geteuid());
  if (pw == nullptr) throw std::runtime_error("no passwd entry for the test user");
  return pw->pw_name;
}

// Keys take a while to make (RSA 3072 most of all), so one set serves every
// server and agent of every test process: made once into a folder beside
// the build, published by one atomic rename.
class KeyStore {
 public:
  // The static is built at the first call, once even with several threads; if making the keys
  // throws, the next call tries again.
  static const KeyStore& get() {
    static KeyStore store;
    return store;
  }
  fs::path host(const std::string& type) const { return dir_ / ("host_" + type); }
  fs::path client(const std::string& type, bool encrypted) const {
    return dir_ / ("client_" + type + (encrypted ? "_enc" : ""));
  }
  fs::path stranger() const { return dir_ / "stranger_ed25519"; }
  const std::string& authorized_keys() const { return authorized_; }

 private:
  KeyStore() : dir_(TOLMO_SSH_FIXTURE_KEY_DIR) {
    // The "complete" marker is the last file put into the draft, so seeing it in dir_ means that
    // the whole set is there.
    if (!fs::exists(dir_ / "complete")) make();
    // Both the plain and the encrypted key of each type are authorized; the stranger's key is left
    // out on purpose, so that logins with it fail. Each .pub file ends in a newline, so they can
    // simply be joined.
    for (const std::string& type : HOST_KEY_TYPES) {
      authorized_ += read_file(client(type, false).string() + ".pub");
      authorized_ += read_file(client(type, true).string() + ".pub");
    }
  }
  void make() const {
    fs::create_directories(dir_.parent_path());
    // The draft lies beside dir_, not in the system's temporary folder, because a rename is atomic
    // only within one file system.
    const fs::path draft = make_temp_dir((dir_.string() + ".draft").c_str());
    // host(), client() and stranger() give paths in dir_; this keeps the file name and moves it
    // into the draft.
    auto in_draft = [&](const fs::path& p) { return draft / p.filename(); };
    for (const std::string& type : HOST_KEY_TYPES) {
      generate(in_draft(host(type)), type, "");
      generate(in_draft(client(type, false)), type, "");
      generate(in_draft(client(type, true)), type, Sshd::KEY_PASSPHRASE);
    }
    generate(in_draft(stranger()), "ed25519", "");
    write_file(draft / "complete", "");
    std::error_code lost_the_race;
    // Renaming onto a folder that has files in it fails. When two processes make keys at once, the
    // slower one therefore lands here, deletes its draft and uses the set already published.
    fs::rename(draft, dir_, lost_the_race);
    if (lost_the_race) fs::remove_all(draft, lost_the_race);
  }
  static void generate(const fs::path& path, const std::string& type, const std::string& passphrase) {
    const std::string bits = type == "rsa" ? " -b 3072" : "";
    // An empty passphrase is quoted as '', so ssh-keygen still gets an argument for -N and does
    // not stop to ask for one.
    run("ssh-keygen -q -t " + type + bits + " -N " + shell_quote(passphrase) + " -C tolmo-test -f " +
        shell_quote(path.string()));
  }

  fs::path dir_;
  std::string authorized_;
};

std::string sshd_path() {
  // The path must be absolute, because sshd runs itself again for its connections and refuses to
  // start from a relative one.
  for (const char* p : {"/usr/sbin/sshd", "/usr/bin/sshd"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  throw std::runtime_error("sshd not found (package openssh-server)");
}

// The path of a PAM module that `package` installs.
std::string pam_module_path(const std::string& package, const std::string& module) {
  // The leading slash and the $ make grep match the whole file name. The pipeline's status is that
  // of head, so a missing package shows as empty output and gets the clearer error below, not a
  // throw from run().
  const std::string out = run("dpkg -L " + package + " | grep '/" + module + "$' | head -n 1");
  if (out.empty()) throw std::runtime_error(module + " not found (package " + package + ")");
  return out.substr(0, out.find('\n'));
}

}  // namespace

// A new folder named after `stem` (a path, or a name under the temporary
// folder).
fs::path make_temp_dir(const char* stem) {
  const fs::path base = fs::path(stem).is_absolute() ? fs::path(stem) : fs::temp_directory_path() / stem;
  // mkdtemp writes the final name over the X's in place, so it needs a writable string;
  // "tolmo-sshd" becomes something like /tmp/tolmo-sshd-a1B2c3.
  std::string pattern = base.string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  return pattern;
}

std::string read_file(const fs::path& p) {
  // A file that cannot be opened reads as empty text. launch() relies on this when it counts log
  // lines before sshd has ever run.
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& text, fs::perms perms) {
  // The unnamed stream is closed at the end of this statement, so the text is written out before
  // the permissions are set.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(p, perms);
}

pid_t spawn_logged(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
            const fs::path& log_path) {
  // All strings are in place before any pointer to them is taken, because a growing vector moves
  // its strings and would leave the pointers dangling. The same goes for the arguments below.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  for (const std::string& e : extra_env) env_text.push_back(e);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> arg_ptrs;
  for (std::string& a : args) arg_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  // This must follow the opening of the log: standard error becomes a copy of standard output, so
  // both append to the same file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] has to be a path. It returns the error number
  // instead of setting errno.
  const int rc = posix_spawn(&pid, arg_ptrs[0], &actions, nullptr, arg_ptrs.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("spawn " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

void stop_process(pid_t& pid) {
  // To kill(), 0 and -1 mean whole groups of processes, so they must not get through. Setting the
  // pid to -1 afterwards makes a second stop do nothing.
  if (pid <= 0) return;
  lib::testing::stop_child(pid, 2s);
  pid = -1;
}

pid_t spawn_listening(const std::function<std::vector<std::string>(std::uint16_t)>& argv_for, std::uint16_t& port,
                      const fs::path& log_path, const std::string& name) {
  // The callbacks start the server on a given port, stop it and read its log; `port` is set only
  // after the start has succeeded.
  const port_owner::Server server = port_owner::start_on_free_port(
      [&](std::uint16_t free) { return spawn_logged(argv_for(free), {}, log_path); },
      [](pid_t pid) { stop_process(pid); }, name, [&] { return read_file(log_path); });
  port = server.port;
  return server.pid;
}

// Single quotes keep all characters literal except the quote itself, which closes the text, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen " + command);
  std::string out;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // This is a wait status, not the plain exit code: a command that exits with 1 is reported as
  // 256.
  const int status = ::pclose(pipe);
  if (status != 0) throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
  return out;
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

bool accepts_connections(const std::string& address, std::uint16_t port) {
  addrinfo hints{};
  // The address is taken as a literal, so no name lookup can slow down the answer or change it.
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool ok = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(found);
  return ok;
}

int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = loopback_address(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  ::close(fd);
  return -1;
}

bool wait_loopback_listening(std::uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = connect_loopback(port);
    // The comma closes the probe's connection first and then returns true. The server does see
    // this short connection.
    if (fd >= 0) return ::close(fd), true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int listen_on_loopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // With port 0 the kernel picks a free port at bind; getsockname below reads back which one it
  // was.
  sockaddr_in addr = loopback_address(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// The port chosen here is provisional: start() may replace it, so callers should read port() after
// construction.
Sshd::Sshd(SshdOptions options)
    : options_(std::move(options)), dir_(make_temp_dir("tolmo-sshd")), user_(current_user()), port_(free_port()) {
  const KeyStore& keys = KeyStore::get();
  write_file(dir_ / "authorized_keys", keys.authorized_keys());
  fs::create_directories(dir_ / "home");
  // Both kinds of login go through PAM, so either one needs the service file and the password
  // database.
  if (options_.password || options_.keyboard_interactive) {
    const std::string matrix = pam_module_path("libpam-wrapper", "pam_matrix.so");
    fs::create_directories(dir_ / "pam.d");
    std::string service;
    for (const char* t : {"auth", "account", "password", "session"}) {
      // pam_matrix serves all four PAM stages and looks the user up in the passdb file written
      // below.
      service += std::string(t) + " required " + matrix + " passdb=" + (dir_ / "passdb").string() + "\n";
      // The second factor follows the password.
      if (options_.one_time_password && std::string(t) == "auth") {
        service += "auth required " + pam_module_path("libpam-oath", "pam_oath.so") +
                   " usersfile=" + (dir_ / "oath" / "users").string() + " window=20\n";
      }
    }
    write_file(dir_ / "pam.d" / "sshd", service);
    // The fields are user, password and PAM service; the last must match the service file's name,
    // "sshd".
    write_file(dir_ / "passdb", user_ + ":" + PASSWORD + ":sshd\n");
    if (options_.one_time_password) {
      // pam_oath rewrites the file (and its lock beside it) at every code.
      fs::create_directories(dir_ / "oath");
      write_file(dir_ / "oath" / "users", "HOTP " + user_ + " - " + ONE_TIME_SECRET + "\n");
    }
  }
  // The privilege-separation folder sshd needs when it runs as root.
  if (::geteuid() == 0) fs::create_directories("/run/sshd");
  write_config();
  // With -t sshd only checks the configuration, so a bad entry in config_lines fails here with
  // this command in the error, before any server starts.
  run(shell_quote(sshd_path()) + " -t -f " + shell_quote((dir_ / "sshd_config").string()));
  try {
    // start() may rewrite sshd_config, so the folder has to be complete before this call.
    start();
  } catch (...) {
    // No destructor runs for a fixture that never started: its folder goes here.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    throw;
  }
}

Sshd::~Sshd() {
  stop();
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void Sshd::write_config() const {
  const KeyStore& keys = KeyStore::get();
  const bool pam = options_.password || options_.keyboard_interactive;
  std::ostringstream c;
  c << "Port " << port_ << "\nListenAddress " << options_.listen_address << "\n";
  // Host keys come straight from the shared store, which is why a restarted server still shows the
  // same fingerprints.
  for (const std::string& type : options_.host_keys) c << "HostKey " << keys.host(type).string() << "\n";
  c << "PidFile " << (dir_ / "sshd.pid").string() << "\n"
    << "AuthorizedKeysFile " << (dir_ / "authorized_keys").string() << "\n"
    << "StrictModes no\n"
    << "UsePAM " << (pam ? "yes" : "no") << "\n"
    << "PasswordAuthentication " << (options_.password ? "yes" : "no") << "\n"
    << "KbdInteractiveAuthentication " << (options_.keyboard_interactive ? "yes" : "no") << "\n"
    << "PubkeyAuthentication yes\n"
    << "PermitRootLogin yes\n"
    << "LogLevel VERBOSE\n"
    // Sessions start in a home of their own, so the test user's shell
    // start-up files (slow or odd on a developer machine) play no part.
    << "SetEnv HOME=" << (dir_ / "home").string() << "\n";
  if (!options_.sftp_subsystem.empty()) c << "Subsystem sftp " << options_.sftp_subsystem << "\n";
  bool forwarding_set = false;
  // These lines come after the fixture's own. For most keywords sshd keeps the first value it
  // reads, so an extra "LogLevel" line would not replace the one above.
  for (const std::string& line : options_.config_lines) {
    c << line << "\n";
    // rfind with position 0 is a prefix test: "AllowTcpForwarding no" counts, and the default
    // below is then left out.
    forwarding_set = forwarding_set || line.rfind("AllowTcpForwarding", 0) == 0;
  }
  if (!forwarding_set) c << "AllowTcpForwarding yes\n";
  write_file(dir_ / "sshd_config", c.str());
}

// Another test's server can take the port between free_port() and sshd's
// bind; sshd then exits, and a probe of the port would reach that server
// instead. So sshd counts as up only once its own log says it listens.
void Sshd::start() {
  if (pid_ > 0) return;
  // A first start may move to another port; a restart keeps its port, which
  // its clients reconnect to.
  const int attempts = started_once_ ? 1 : 5;
  // A first start tries at most five ports. It moves on only when the log names a taken address;
  // any other early end of sshd is reported at once.
  for (int attempt = 1;; ++attempt) {
    if (launch()) break;
    if (attempt == attempts || log().find("Address already in use") == std::string::npos) {
      throw std::runtime_error("sshd ended at start: " + log());
    }
    port_ = free_port();
    // The port is part of sshd_config, so the file is written again before the next launch.
    write_config();
  }
  started_once_ = true;
}

bool Sshd::launch() {
  std::vector<std::string> env;
  if (options_.password || options_.keyboard_interactive) {
    // The preloaded pam_wrapper makes sshd read its PAM services from the fixture's folder instead
    // of the system's, so test logins need no change to the machine.
    env = {"LD_PRELOAD=libpam_wrapper.so", "PAM_WRAPPER=1", "PAM_WRAPPER_SERVICE_DIR=" + (dir_ / "pam.d").string()};
  }
  const std::string listening = "Server listening on ";
  // The log is appended to across restarts, so lines of earlier runs are still there. After one
  // successful start on one address the count is 1, and a restart has to bring it to 2.
  const std::size_t listened_before = log_count(listening);
  // With -D sshd stays in the foreground, so pid_ is the listener itself and the parent of its
  // sessions; -e sends its log to standard error, which goes into the file.
  pid_ = spawn_logged({sshd_path(), "-D", "-e", "-f", (dir_ / "sshd_config").string()}, env, dir_ / "log");
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (log_count(listening) > listened_before) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so its number may be used again by another process
      // and must not be kept for stop().
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  const std::string seen = log();
  stop_process(pid_);
  throw std::runtime_error("sshd did not listen on port " + std::to_string(port_) + " within 60 s: " + seen);
}

void Sshd::stop() {
  if (pid_ <= 0) return;
  // Sessions are found as children of pid_, so they must be killed while the listener is still
  // there; afterwards they would have another parent and live on.
  kill_sessions();
  stop_process(pid_);
}

std::vector<pid_t> Sshd::session_processes() const {
  std::vector<pid_t> out;
  if (pid_ <= 0) return out;
  std::string listing;
  try {
    // pgrep exits with 1 when it finds no child, which run() turns into an exception; here that
    // just means an empty list.
    listing = run("pgrep -P " + std::to_string(pid_));
  } catch (const std::runtime_error&) {
    return out;  // pgrep fails when there is none
  }
  std::istringstream in(listing);
  for (pid_t p = 0; in >> p;) out.push_back(p);
  return out;
}

void Sshd::kill_sessions() {
  for (pid_t child : session_processes()) ::kill(child, SIGKILL);
}

std::string Sshd::host_fingerprint(const std::string& type) const {
  const std::string out =
      run("ssh-keygen -l -E sha256 -f " + shell_quote(KeyStore::get().host(type).string() + ".pub"));
  // "<bits> SHA256:<base64> <comment> (<TYPE>)"
  std::istringstream in(out);
  std::string bits, fingerprint;
  in >> bits >> fingerprint;
  // The second word of ssh-keygen's line is the fingerprint, "SHA256:" included, ready to compare
  // with what a client reports.
  return fingerprint;
}

std::string Sshd::client_key_text(const std::string& type, bool encrypted) {
  return read_file(client_key_path(type, encrypted));
}

fs::path Sshd::client_key_path(const std::string& type, bool encrypted) {
  return KeyStore::get().client(type, encrypted);
}

fs::path Sshd::stranger_key_path() { return KeyStore::get().stranger(); }

std::string Sshd::log() const { return read_file(dir_ / "log"); }

// Matches do not overlap, as the search goes on behind each one: "aa" is found once in "aaa".
// `text` must not be empty, or the search would never advance.
std::size_t Sshd::log_count(const std::string& text) const {
  const std::string all = log();
  std::size_t count = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++count;
  return count;
}

bool Sshd::wait_for_log(const std::string& text, std::chrono::milliseconds limit, std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The log is read again on each round, and it is checked before the time, so a text already
  // there is found even with a limit of zero.
  while (log_count(text) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

Agent::Agent() : dir_(make_temp_dir("tolmo-agent")), socket_(dir_ / "agent.sock") {
  // As with sshd, -D keeps the agent in the foreground, so pid_ is the process that the destructor
  // has to stop.
  pid_ = spawn_logged({"/usr/bin/ssh-agent", "-D", "-a", socket_.string()}, {}, dir_ / "log");
  // The socket file is the sign that the agent is up; 500 rounds of 10 ms give it about 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(10ms);
  if (!fs::exists(socket_)) throw std::runtime_error("ssh-agent did not create its socket");
}

Agent::~Agent() {
  // The agent is stopped first, so that it no longer uses the folder when that is removed.
  stop_process(pid_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void Agent::add(const fs::path& private_key) const {
  // The variable is set for this one command, so the test's own environment keeps its agent, if
  // any. ssh-add's messages go into run()'s output, which is dropped; a failure still throws.
  run("SSH_AUTH_SOCK=" + shell_quote(socket_.string()) + " ssh-add -q " + shell_quote(private_key.string()) +
      " 2>&1");
}

}  // namespace ssh_fixture
