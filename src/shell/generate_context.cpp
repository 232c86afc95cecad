/*
 * Assembles the application context from build constants and the embedded assets, either on the
 * calling thread or on a dedicated one with a larger stack. The threaded entry passes a job record
 * to the worker, waits for it, then takes the context and the error text out of that record.
 * Failure is an empty optional with the reason in the error string.
 */
#include "shell/generate_context.h"

#include <pthread.h>

#include "shell/build_settings.h"

namespace shell {
namespace {

// 8 shifted left by 20 bits is 8 × 1,048,576 = 8,388,608 bytes.
constexpr std::size_t kStartupStack = 8u << 20;

shell::WindowConfig main_window() {
  shell::WindowConfig w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Tolmo";
  w.width = 960;
  w.height = 600;
  return w;
}

shell::SecurityPolicy security_policy() {
  return {{"default-src 'self'", "script-src 'self'", "style-src 'self' 'unsafe-inline'",
           "img-src 'self' data: blob:", "font-src 'self' data:",
           "connect-src ipc: http://ipc.localhost"}};
}

shell::UpdaterSettings updater_settings() {
  return {{TOLMO_UPDATER_ENDPOINT}, TOLMO_UPDATER_PUBKEY, "passive"};
}

// Lives on the starting thread's stack, which is sound only because that thread joins the worker
// before it returns.
struct StartupJob {
  shell::EmbeddedAssets assets;
  std::optional<shell::AppContext> context;
  std::string error;
};

void* run_job(void* data) {
  auto* job = static_cast<StartupJob*>(data);
  job->context = generate_context(job->assets, job->error);
  return nullptr;
}

}  // namespace

std::optional<shell::AppContext> generate_context(shell::EmbeddedAssets assets, std::string& error) {
  shell::AppContext ctx;
  ctx.product_name = "Tolmo";
  // Parsed first because the package record below takes its version text from the parsed value.
  if (!shell::parse_version(TOLMO_VERSION, ctx.version)) {
    error = "version \"" TOLMO_VERSION "\" does not parse";
    return std::nullopt;
  }
  ctx.identifier = TOLMO_APP_ID;
  ctx.main_window = main_window();
  ctx.security = security_policy();
  ctx.updater = updater_settings();
  ctx.package = {"Tolmo", ctx.version.text(), TOLMO_AUTHORS,
                 "Terminal emulator on WebKitGTK and the tvt engine.", "tolmo"};
  ctx.allow_list = shell::AllowList({shell::default_capability()});
  if (!ctx.allow_list.valid()) {
    error = "a window pattern of the allow-list does not compile";
    return std::nullopt;
  }
  ctx.assets = shell::AssetBox(assets);
  return ctx;
}

std::optional<shell::AppContext> generate_context_on_startup_thread(shell::EmbeddedAssets assets,
                                                                    std::string& error) {
  StartupJob job{assets, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  // No worker ran in this case, so there is nothing to join and the job holds no result.
  if (rc != 0) {
    error = "cannot start the context thread";
    return std::nullopt;
  }
  // The join orders the worker's writes before the reads below; reading the job earlier would be a
  // data race.
  pthread_join(thread, nullptr);
  error = job.error;
  // A member of a local is not moved implicitly on return, so without the move the whole context
  // would be copied.
  return std::move(job.context);
}

}  // namespace shell
