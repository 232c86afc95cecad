// "event": page-to-page events through the shell, and the announcements of
// the page's listeners.
#include "shell/app.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

class EventPlugin final : public Plugin {
 public:
  explicit EventPlugin(App& app) : app_(app) {}
  std::string_view name() const override { return "event"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    const auto& args = call.args;
    // Read before the operation is looked at, so every call needs a string "event"; otherwise at()
    // or get() throws.
    const std::string event = args.at("event").get<std::string>();
    if (op == "emit") {
      // A missing payload is sent as JSON null.
      app_.emit_all(event, args.value("payload", nlohmann::json()));
    } else if (op == "emit_to") {
      const std::string target = args.at("target").get<std::string>();
      // An unknown target rejects the call, so the sender learns that nothing was emitted.
      if (!app_.window(target)) {
        reply.fail("no window labelled " + target);
        return;
      }
      app_.emit_to(target, event, args.value("payload", nlohmann::json()));
    } else if (op == "listen" || op == "unlisten") {
      // Listeners are recorded on the calling window. If that window is gone there is nothing to
      // update, and the call still succeeds.
      ShellWindow* w = app_.window(call.window_label);
      if (w && op == "listen") w->add_listener(event);
      if (w && op == "unlisten") w->remove_listener(event);
    } else {
      reply.fail(call.name + " is not available");
      return;
    }
    // Failing branches have returned by now, so the reply is answered only once.
    reply.ok(nullptr);
  }

 private:
  App& app_;
};

}  // namespace

std::unique_ptr<Plugin> make_event_plugin(App& app) { return std::make_unique<EventPlugin>(app); }

}  // namespace shell
