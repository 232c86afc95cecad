// "app": the product's identity.
#include "shell/app.h"
#include "shell/plugins/plugins.h"

namespace shell {
namespace {

// Holds the App by reference, so the App must outlive the plugin.
class AppPlugin final : public Plugin {
 public:
  explicit AppPlugin(App& app) : app_(app) {}
  std::string_view name() const override { return "app"; }

  // Reads no arguments, and takes exactly one branch, so the reply is answered once, before this
  // returns.
  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    const AppContext& ctx = app_.context();
    if (op == "version") {
      reply.ok(ctx.package.version);
    } else if (op == "name") {
      reply.ok(ctx.package.name);
    } else if (op == "identifier") {
      reply.ok(ctx.identifier);
    } else if (op == "supports_multiple_windows") {
      reply.ok(true);
    } else {
      // The full invoke name goes into the error, so the page sees the plugin as well as the
      // operation.
      reply.fail(call.name + " is not available");
    }
  }

 private:
  App& app_;
};

}  // namespace

std::unique_ptr<Plugin> make_app_plugin(App& app) { return std::make_unique<AppPlugin>(app); }

}  // namespace shell
