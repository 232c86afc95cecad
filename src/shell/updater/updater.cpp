/*
 * Carries an update through three steps that must succeed in order: check() stores a release,
 * download() stores its package once the signature holds, and install() writes that package out.
 * Each step holds the mutex from start to end, so a second caller waits for a running download to
 * finish.
 */
#include "shell/updater/updater.h"

#include "shell/updater/update_install.h"
#include "shell/updater/update_signature.h"

namespace shell {

std::optional<nlohmann::json> Updater::check(std::string& error) {
  std::lock_guard lock(mutex_);
  if (config_.endpoints.empty()) {
    error = "no release manifest is configured";
    return std::nullopt;
  }
  std::string failures;
  // Endpoints are tried in order and the first readable manifest decides, even when its release is
  // not newer. Failures of the earlier ones are reported only if none can be read.
  for (const auto& endpoint : config_.endpoints) {
    std::string why;
    const auto text = https_get(endpoint, {config_.max_manifest_bytes, config_.ca_file}, nullptr, why);
    const auto release = text ? parse_update_manifest(*text, update_platform(), why) : std::nullopt;
    if (!release) {
      failures += (failures.empty() ? "" : "; ") + why;
      continue;
    }
    if (!is_newer(release->version, config_.current)) return nlohmann::json();
    release_ = release;
    // A package kept from an earlier check may belong to another release, so it has to be
    // downloaded again.
    package_.reset();
    return nlohmann::json{{"version", release->version_text},
                          {"currentVersion", config_.current.text()},
                          {"date", release->date.empty() ? nlohmann::json() : nlohmann::json(release->date)},
                          {"body", release->body.empty() ? nlohmann::json() : nlohmann::json(release->body)}};
  }
  error = "update check failed: " + failures;
  return std::nullopt;
}

// The progress callbacks run while the mutex is held, so they must not call back into this
// Updater.
bool Updater::download(const FetchProgress& progress, std::string& error) {
  std::lock_guard lock(mutex_);
  if (!release_) {
    error = "no update was found to download";
    return false;
  }
  auto package = https_get(release_->url, {config_.max_package_bytes, config_.ca_file}, &progress, error);
  if (!package) return false;
  // The bytes reach package_ only after this check, which is why install() does not verify again.
  if (std::string bad = update_signature_error(*package, release_->signature, config_.pubkey); !bad.empty()) {
    error = "update " + release_->version_text + " refused: " + bad;
    return false;
  }
  package_ = std::move(package);
  return true;
}

bool Updater::install(std::string& error) {
  std::lock_guard lock(mutex_);
  if (!package_) {
    error = "no verified update is downloaded";
    return false;
  }
  if (config_.install_target.empty()) {
    error = "updates install only over an AppImage, and APPIMAGE is not set";
    return false;
  }
  error = install_update_package(*package_, config_.install_target);
  if (!error.empty()) return false;
  // Dropped only on success, so a failed install can be retried without a new download.
  package_.reset();
  return true;
}

}  // namespace shell
