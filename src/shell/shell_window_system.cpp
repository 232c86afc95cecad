#include "shell/shell_window_system.h"

#include "shell/shell_window.h"

namespace shell {
namespace {

WindowConfig config_for(const window_pool::WindowBuild& build) {
  WindowConfig config;
  config.label = build.label;
  config.page = "index.html";
  config.title = "Tolmo";
  config.width = build.width;
  config.height = build.height;
  config.visible = build.kind != window_pool::WindowBuildKind::Reserve;
  config.focused = config.visible;
  return config;
}

void paint_torn_off_background(ShellWindow& w) {
  const GdkRGBA colour{30 / 255.0, 30 / 255.0, 46 / 255.0, 1.0};
  webkit_web_view_set_background_color(w.view(), &colour);
}

}  // namespace

template <class Act>
lib::Result<void> ShellWindowSystem::with_window(const std::string& label, Act act) {
  ShellWindow* w = app_.window(label);
  if (!w || w->destroyed()) return lib::AppError::WindowUnavailable{label};
  act(*w);
  return {};
}

lib::Result<void> ShellWindowSystem::build(const window_pool::WindowBuild& build) {
  ShellWindow* w = app_.create_window(config_for(build));
  if (!w) return lib::AppError::Other{"a window labelled " + build.label + " already exists"};
  if (build.kind == window_pool::WindowBuildKind::TornOff) {
    paint_torn_off_background(*w);
    w->set_position(build.x, build.y);
  }
  return {};
}

bool ShellWindowSystem::exists(const std::string& label) {
  const ShellWindow* w = app_.window(label);
  return w && !w->destroyed();
}

lib::Result<bool> ShellWindowSystem::is_focused(const std::string& label) {
  bool focused = false;
  auto asked = with_window(label, [&](ShellWindow& w) { focused = gtk_window_is_active(w.gtk_window()); });
  if (!asked) return asked.error();
  return focused;
}

std::vector<std::string> ShellWindowSystem::labels() {
  std::vector<std::string> out;
  for (ShellWindow* w : app_.windows()) out.push_back(w->label());
  return out;
}

lib::Result<void> ShellWindowSystem::show(const std::string& label) {
  return with_window(label, [](ShellWindow& w) { w.show(); });
}
lib::Result<void> ShellWindowSystem::focus(const std::string& label) {
  return with_window(label, [](ShellWindow& w) { w.focus(); });
}
lib::Result<void> ShellWindowSystem::close(const std::string& label) {
  return with_window(label, [](ShellWindow& w) { w.destroy(); });
}
lib::Result<void> ShellWindowSystem::destroy(const std::string& label) {
  return with_window(label, [](ShellWindow& w) { w.destroy(); });
}
lib::Result<void> ShellWindowSystem::set_size(const std::string& label, int width, int height) {
  return with_window(label, [&](ShellWindow& w) { w.set_size(width, height); });
}
lib::Result<void> ShellWindowSystem::set_position(const std::string& label, int x, int y) {
  return with_window(label, [&](ShellWindow& w) { w.set_position(x, y); });
}
lib::Result<void> ShellWindowSystem::emit(const std::string& label, const std::string& event,
                                          const nlohmann::json& payload) {
  return with_window(label, [&](ShellWindow& w) { w.emit(event, payload); });
}

void ShellWindowSystem::quit() { app_.quit(); }

std::vector<window_pool::WindowFrame> ShellWindowSystem::frames() {
  std::vector<window_pool::WindowFrame> out;
  for (ShellWindow* w : app_.windows()) {
    window_pool::WindowFrame f;
    f.label = w->label();
    GtkWidget* widget = GTK_WIDGET(w->gtk_window());
    f.visible = gtk_widget_get_visible(widget);
    // GTK reports application (logical) pixels already, so the factor is 1.
    f.scale_factor = 1.0;
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
      f.minimized = (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      f.outer_position = window_pool::PhysicalPoint{double(frame.x), double(frame.y)};
      f.outer_size = window_pool::PhysicalSize{double(frame.width), double(frame.height)};
      int x = 0, y = 0;
      gdk_window_get_origin(gdk, &x, &y);
      f.inner_position = window_pool::PhysicalPoint{double(x), double(y)};
    }
    out.push_back(f);
  }
  return out;
}

}  // namespace shell
