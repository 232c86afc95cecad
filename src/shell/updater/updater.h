#pragma once
// The self-update steps behind the updater plugin: check the release
// manifest, download and verify the package, install it. Safe to call from
// any thread; the steps of one update run one after another.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_context.h"
#include "shell/updater/https_fetch.h"
#include "shell/updater/update_manifest.h"

namespace shell {

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  Version current;
  std::string install_target;  // the program file an update replaces; empty: cannot install
  std::string ca_file;         // empty: the system's trust store
  std::size_t max_manifest_bytes = 1u << 20;
  std::size_t max_package_bytes = 1u << 30;
};

class Updater {
 public:
  explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}

  // null when the newest release is not newer, else {version, currentVersion,
  // date, body}; nothing on failure with `error` set.
  std::optional<nlohmann::json> check(std::string& error);
  // Downloads the release found by check() and verifies its signature.
  bool download(const FetchProgress& progress, std::string& error);
  bool install(std::string& error);

 private:
  UpdaterConfig config_;
  std::mutex mutex_;
  std::optional<UpdateRelease> release_;
  std::optional<std::string> package_;  // verified bytes
};

}  // namespace shell
