// "window": the calling page's own window. A page acts only on the window
// it lives in; there is no label argument.
#include "shell/app.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

// Looks the window up by the caller's label on every call. Actions fall through to the shared null
// answer at the end; queries and failures answer and return early, so each call is answered once.
class WindowPlugin final : public Plugin {
 public:
  explicit WindowPlugin(App& app) : app_(app) {}
  std::string_view name() const override { return "window"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    ShellWindow* w = app_.window(call.window_label);
    // The object can outlive its GTK window, whose pointer is then no longer usable, so being
    // found is not enough.
    if (!w || w->destroyed()) {
      reply.fail("window " + call.window_label + " is gone");
      return;
    }
    if (op == "close") {
      // A null answer means the request was taken: when the page listens for it, the window is
      // still open.
      w->request_close();
    } else if (op == "destroy") {
      w->destroy();
    } else if (op == "minimize") {
      w->minimize();
    } else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
      w->toggle_maximize();
    } else if (op == "start_dragging") {
      w->start_dragging();
    } else if (op == "is_maximized") {
      reply.ok(w->is_maximized());
      return;
    } else if (op == "is_focused") {
      reply.ok(w->is_focused());
      return;
    } else if (op == "title") {
      reply.ok(gtk_window_get_title(w->gtk_window()));
      return;
    } else {
      reply.fail(call.name + " is not available");
      return;
    }
    reply.ok(nullptr);
  }

 private:
  App& app_;
};

}  // namespace

std::unique_ptr<Plugin> make_window_plugin(App& app) { return std::make_unique<WindowPlugin>(app); }

}  // namespace shell
