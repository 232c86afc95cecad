// "updater": check, download (progress events "updater:progress" to the
// calling window), install. Download and install are separate calls so that
// the page closes its other windows only once the package is verified.
// Network and disk work run on the updater's own thread.
#include <cstdlib>

#include "shell/app.h"
#include "shell/bounded_worker.h"
#include "shell/plugins/plugins.h"
#include "shell/updater/updater.h"

namespace shell {
namespace {

constexpr const char* kProgressEvent = "updater:progress";

// Under automation a test may serve its own release manifest, trusted
// through its own certificate. Only the check is redirected: a package is
// still verified against the built-in key.
void apply_automation_manifest(UpdaterConfig& config) {
  const char* endpoint = std::getenv("TOLMO_E2E_UPDATER_ENDPOINT");
  if (!endpoint || !*endpoint) return;
  config.endpoints = {endpoint};
  const char* ca_file = std::getenv("TOLMO_E2E_UPDATER_CA_FILE");
  config.ca_file = ca_file ? ca_file : "";
}

UpdaterConfig config_from(const App& app) {
  const AppContext& ctx = app.context();
  UpdaterConfig config;
  for (const auto& e : ctx.updater.endpoints) {
    if (!e.empty()) config.endpoints.push_back(e);
  }
  config.pubkey = ctx.updater.pubkey;
  config.current = ctx.version;
  const char* appimage = std::getenv("APPIMAGE");
  config.install_target = appimage ? appimage : "";
  if (app.automation()) apply_automation_manifest(config);
  return config;
}

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(App& app) : app_(app), updater_(config_from(app)) {}
  std::string_view name() const override { return "updater"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    const std::string step(op);
    if (step != "check" && step != "download" && step != "install") {
      reply.fail(call.name + " is not available");
      return;
    }
    const bool queued = worker_.post([this, step, label = call.window_label, reply] { run(step, label, reply); });
    if (!queued) reply.fail("too many updater calls are waiting; " + call.name + " was not run");
  }

 private:
  void run(const std::string& step, const std::string& label, const Reply& reply) {
    std::string error;
    if (step == "check") {
      auto found = updater_.check(error);
      return found ? reply.ok(*found) : reply.fail(error);
    }
    const bool done = step == "download" ? download(label, error) : updater_.install(error);
    if (!done) {
      app_.update_abandoned();
      return reply.fail(error);
    }
    reply.ok(nullptr);
  }

  bool download(const std::string& label, std::string& error) {
    FetchProgress progress;
    progress.started = [this, label](std::optional<std::uint64_t> length) {
      nlohmann::json data = nlohmann::json::object();
      if (length) data["contentLength"] = *length;
      app_.emit_to(label, kProgressEvent, {{"event", "Started"}, {"data", data}});
    };
    progress.chunk = [this, label](std::size_t n) {
      app_.emit_to(label, kProgressEvent, {{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
    };
    if (!updater_.download(progress, error)) return false;
    app_.emit_to(label, kProgressEvent, {{"event", "Finished"}});
    return true;
  }

  App& app_;
  Updater updater_;
  BoundedWorker worker_{"tolmo-update"};  // last: joined before the rest goes
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin(App& app) { return std::make_unique<UpdaterPlugin>(app); }

}  // namespace shell
