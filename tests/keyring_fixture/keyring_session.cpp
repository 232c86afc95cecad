/*
 * Gives tests a private D-Bus session bus and a gnome-keyring-daemon on it, both living in a
 * temporary directory, and works on their items through command-line clients. The constructor's
 * order matters: directories and environment first, then the bus, a wait until it answers, the
 * process's own connection, and last the keyring. Child processes find the bus through the
 * environment set there. KeyringSession tracks both daemons by process id, with -1 for stopped,
 * and a flag for whether the collection was locked; reset() uses these to bring back a running,
 * unlocked keyring. Peers log to files, while run_program captures a client's output through
 * pipes.
 */
#include "keyring_session.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "lib/tests/stop_child.h"

extern char** environ;

namespace tolmo::testing {
namespace {

// There is no destructor: the code that makes a Pipe closes each end itself with close_fd, at the
// moment the other side needs to see it closed.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec keeps the raw ends out of every child. A child that inherited the write end of
    // its own input pipe would never see end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
  }
};

// Resetting to -1 makes a second call harmless; otherwise it could close an unrelated descriptor
// that has since been given the same number.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts `argv` with the given descriptors as its standard input, output
// and error (-1 leaves the test's own).
pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err = -1) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so descriptors 0 to 2 survive the exec while the
  // originals are closed.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns its error number directly. environ is read at the call,
  // so the child sees the variables the session has set by then.
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  // A pipe may take only part of the text: if 4 of 10 bytes go out, the next round starts at
  // offset 4.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal yields -1, so callers that test for nonzero treat it as a failure
  // too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t& pid) {
  // Process ids of 0 and below address whole groups in the kill call, so they must not get
  // through. Setting -1 afterwards makes repeated stops harmless.
  if (pid <= 0) return;
  lib::testing::stop_child(pid, std::chrono::seconds(10));
  pid = -1;
}

// Waits for a peer to come up; polling a name on the bus is the only sign
// it gives. The bound is for a peer that never comes, not for a slow one: on
// a machine loaded far past its cores a bus and its keyring take seconds.
template <class Ready>
void wait_until(Ready ready, const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested before the deadline, so a peer that is already up costs no sleep.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(std::string("timed out: ") + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // A failed call counts as not owned, which lets start_keyring simply keep polling.
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// The process's one shared session connection, which libsecret uses too.
// It must outlive the bus without ending the process when the bus goes.
GDBusConnection* session_bus() {
  // GIO hands out one shared connection and adds a reference for each caller, who has to release
  // it.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) throw std::runtime_error("cannot connect to the private session bus");
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

// secret-tool takes attributes as alternating names and values, so {"service", "x"} becomes the
// two arguments service and x.
std::vector<std::string> attribute_args(const ItemAttributes& attributes) {
  std::vector<std::string> args;
  for (const auto& [name, value] : attributes) {
    args.push_back(name);
    args.push_back(value);
  }
  return args;
}

// A log file for a peer's output: a peer must not hold the test's own
// output open, or the test runner waits for it.
int open_log(const std::filesystem::path& path) {
  // Append mode keeps the earlier output when a restarted keyring opens the same log.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  return fd;
}

// Starts a peer with its output going to `log`.
pid_t spawn_peer(const std::vector<std::string>& argv, int in, const std::filesystem::path& log) {
  int fd = open_log(log);
  const pid_t pid = spawn(argv, in, fd, fd);
  // The child holds its own copies as output and error, so the parent's descriptor is no longer
  // needed.
  close_fd(fd);
  return pid;
}

// True once a connection of its own to the bus at `address` is accepted
// and greeted: the bus has answered its Hello.
bool bus_answers(const std::string& address) {
  GError* error = nullptr;
  // Opens a new connection for each try, leaving the process-wide shared one untouched until the
  // bus is known to answer. Errors are expected while polling and are dropped.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return true;
}

}  // namespace

std::string write_bus_config(const std::filesystem::path& dir, const std::string& address) {
  const std::filesystem::path path = dir / "bus.conf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a daemon can be told to read it. The policy lets any client own any name, which the
  // keyring needs to claim its own.
  std::ofstream(path) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>" << address << "</listen>"
                         "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  return path.string();
}

void wait_for_bus(const std::string& address) { wait_until([&] { return bus_answers(address); }, "the session bus"); }

// Runs a client to its end and returns its output and exit status; standard error stays the test's
// own. The input is written whole before any output is read, so this suits short input such as a
// secret.
ProgramResult run_program(const std::vector<std::string>& argv, const std::string& input) {
  Pipe in;
  Pipe out;
  const pid_t pid = spawn(argv, in.read, out.write);
  // The parent must drop the child's ends. While it held out.write open, the read loop below would
  // never reach end of file.
  close_fd(in.read);
  close_fd(out.write);
  write_all(in.write, input);
  close_fd(in.write);
  ProgramResult result;
  char buffer[4096];
  // A client stuck on the bus fails the test after two minutes instead of
  // holding it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    // Recomputed on every pass, so 120 seconds bound the whole run and not each piece of output.
    // It is clamped at 0 because poll takes a negative timeout as "wait forever".
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{out.read, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      // Reaps the killed child so that it does not linger as a zombie.
      wait_status(pid);
      close_fd(out.read);
      throw std::runtime_error("timed out: " + argv[0]);
    }
    const ssize_t n = ::read(out.read, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file wakes poll as well; read then returns 0 and the loop ends.
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close_fd(out.read);
  result.status = wait_status(pid);
  return result;
}

KeyringSession& KeyringSession::shared() {
  // Built on first use and kept until exit. One session per process is required, because GIO's
  // shared session connection stays with the bus it first reached.
  static KeyringSession session;
  return session;
}

KeyringSession::KeyringSession() {
  const std::filesystem::path home = root() / "home";
  const std::filesystem::path runtime = root() / "run";
  for (const auto& dir : {home, root() / "data", config_home(), runtime}) std::filesystem::create_directories(dir);
  ::chmod(runtime.c_str(), 0700);
  const std::string address = "unix:path=" + (runtime / "bus").string();
  // Set before anything is started: the daemons inherit these values, and GIO reads the bus
  // address when it first connects.
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("HOME", home.string()));
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("XDG_DATA_HOME", (root() / "data").string()));
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("XDG_CONFIG_HOME", config_home().string()));
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("XDG_RUNTIME_DIR", runtime.string()));
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address));
  // No display: a prompt the keyring would show fails at once.
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("DISPLAY", std::nullopt));
  env_.push_back(std::make_unique<lib::testing::ScopedEnv>("WAYLAND_DISPLAY", std::nullopt));
  try {
    bus_ = spawn_peer({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + write_bus_config(root(), address)},
                      -1, root() / "bus.log");
    wait_for_bus(address);
    // This reference is never released. start_keyring and stop_keyring each take and drop one of
    // their own, and the one held here keeps the connection alive between them.
    session_bus();  // kept for the process: see session_bus
    start_keyring();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the daemons are stopped here. stop()
    // skips whichever was not started.
    stop(keyring_);
    stop(bus_);
    throw;
  }
}

KeyringSession::~KeyringSession() {
  // The keyring is a client of the bus, so it goes first.
  stop(keyring_);
  stop(bus_);
}

void KeyringSession::start_keyring() {
  Pipe in;
  keyring_ = spawn_peer({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, in.read,
                        root() / "keyring.log");
  close_fd(in.read);
  // With --unlock the daemon reads the password from standard input up to end of file, so the
  // write end has to be closed before waiting for it.
  write_all(in.write, kPassword);
  close_fd(in.write);
  GDBusConnection* bus = session_bus();
  wait_until([&] { return name_has_owner(bus, "org.freedesktop.secrets"); }, "the keyring on the bus");
  g_object_unref(bus);
}

void KeyringSession::stop_keyring() {
  stop(keyring_);
  GDBusConnection* bus = session_bus();
  // Waiting matters for a restart: start_keyring takes an owned name as its sign of readiness, and
  // the old daemon's name would satisfy it too early.
  wait_until([&] { return !name_has_owner(bus, "org.freedesktop.secrets"); }, "the keyring to leave the bus");
  g_object_unref(bus);
}

// Unlocks by replacement: a new daemon receives the password at start and uses the same data
// directory as the old one.
void KeyringSession::restart_unlocked() {
  if (keyring_ > 0) stop_keyring();
  start_keyring();
  locked_ = false;
}

void KeyringSession::reset() {
  // Does nothing when the keyring is running and unlocked. Stored items are left in place either
  // way.
  if (keyring_ <= 0 || locked_) restart_unlocked();
}

void KeyringSession::lock() {
  const auto result = run_program({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                                   "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                                   std::string("['") + kLoginCollection + "']"});
  if (result.status != 0) throw std::runtime_error("cannot lock the login collection");
  locked_ = true;
}

std::optional<std::string> KeyringSession::lookup(const ItemAttributes& attributes) const {
  std::vector<std::string> argv = {"secret-tool", "lookup"};
  for (auto& arg : attribute_args(attributes)) argv.push_back(std::move(arg));
  auto result = run_program(argv);
  // Any failure of the client reads as "no such item", not just a missing one.
  if (result.status != 0) return std::nullopt;
  return result.out;
}

void KeyringSession::store(const std::string& label, const ItemAttributes& attributes,
                           const std::string& secret) const {
  std::vector<std::string> argv = {"secret-tool", "store", "--label=" + label};
  for (auto& arg : attribute_args(attributes)) argv.push_back(std::move(arg));
  // The secret travels over standard input, so it does not show in the process's argument list.
  if (run_program(argv, secret).status != 0) throw std::runtime_error("secret-tool store failed");
}

int KeyringSession::count(const ItemAttributes& attributes) const {
  std::vector<std::string> argv = {"secret-tool", "search", "--all", "--unlock"};
  for (auto& arg : attribute_args(attributes)) argv.push_back(std::move(arg));
  const auto result = run_program(argv);
  int items = 0;
  // secret-tool starts each item with a heading that opens with "[/", so counting those counts the
  // items: two headings give 2, empty output gives 0. Without --all only the first match would be
  // printed.
  for (std::size_t at = result.out.find("[/"); at != std::string::npos; at = result.out.find("[/", at + 1)) ++items;
  return items;
}

}  // namespace tolmo::testing
