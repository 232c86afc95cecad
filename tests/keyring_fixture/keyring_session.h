#pragma once

// gnome-keyring on a private D-Bus session bus, for tests of anything that
// talks to the Secret Service. The process's environment is pointed at the
// private bus and at temporary HOME and XDG folders for the session's life,
// so the real user's keyring is never touched.
//
// GLib connects a process to its session bus once, so a process holds one
// session, shared(), started before anything else uses D-Bus. Tests keep
// apart by data directory (each has its own keyring item) and call reset()
// when done, which undoes lock() and stop_keyring().

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/tests/test_env.h"

namespace tolmo::testing {

// What a child program printed and how it ended.
struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
};

// Runs `argv` (argv[0] looked up on PATH) with `input` on its standard input.
ProgramResult run_program(const std::vector<std::string>& argv, const std::string& input = "");

// Writes into `dir` the configuration of a session bus listening on
// `address` that starts nothing on demand: once the keyring is stopped no
// Secret Service can be reached, and no prompter can appear. Returns its path.
std::string write_bus_config(const std::filesystem::path& dir, const std::string& address);

// Waits until the bus at `address` answers a connection of its own. Its
// socket file appears before it listens, and under load a bus that has
// just started can still refuse or drop a connection. Throws when it has
// not answered in time.
void wait_for_bus(const std::string& address);

using ItemAttributes = std::map<std::string, std::string>;

class KeyringSession {
 public:
  static constexpr const char* kPassword = "test-pw";
  static constexpr const char* kLoginCollection = "/org/freedesktop/secrets/collection/login";

  // The process's session, started on first use and stopped at exit.
  static KeyringSession& shared();

  // Starts the bus and the keyring with an unlocked login collection.
  KeyringSession();
  // Stops the keyring and the bus by their process ids.
  ~KeyringSession();
  KeyringSession(const KeyringSession&) = delete;
  KeyringSession& operator=(const KeyringSession&) = delete;

  // The temporary folder holding the home, XDG and bus folders.
  const std::filesystem::path& root() const { return root_.path(); }
  // XDG_CONFIG_HOME of the session: the default data directory's base.
  std::filesystem::path config_home() const { return root() / "config"; }

  // Locks the login collection. With no display to prompt on, unlocking it
  // again through the Secret Service fails.
  void lock();
  // Starts the keyring anew with the password, as a user approving a later
  // prompt would: the login collection is unlocked again, its items kept.
  void restart_unlocked();
  // Stops the keyring only: the bus stays, and no Secret Service answers
  // on it (the bus starts no service on demand).
  void stop_keyring();
  // A running keyring with its login collection unlocked, as at the start.
  void reset();

  // The secret of the item matching `attributes` (a subset match, as the
  // service does it), read with secret-tool; none when nothing matches.
  std::optional<std::string> lookup(const ItemAttributes& attributes) const;
  // Stores an item with secret-tool, replacing one with the same attributes.
  void store(const std::string& label, const ItemAttributes& attributes, const std::string& secret) const;
  // How many items match `attributes`.
  int count(const ItemAttributes& attributes) const;

 private:
  void start_keyring();

  lib::testing::TempDir root_;
  std::vector<std::unique_ptr<lib::testing::ScopedEnv>> env_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  bool locked_ = false;
};

}  // namespace tolmo::testing
