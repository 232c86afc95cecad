/*
 * Carries out the window logic's requests on the shell's GTK windows. Calls that act on one window
 * look it up by label at that moment and fail, or take another way out, when it is absent or
 * already marked destroyed, so no window pointer is kept between calls. A build request is first
 * turned into a window config, and the new window is then adjusted according to its kind. The
 * geometry queries read GDK directly and keep inner and outer rectangles apart, because windows
 * are placed by the inner one while the frame around it must fit on the screen too.
 */
#include "shell/shell_window_system.h"

#include "shell/after_page_drawn.h"
#include "shell/shell_window.h"

#include <algorithm>
#include <optional>

namespace shell {
namespace {

WindowConfig config_for(const window_pool::WindowBuild& build) {
  WindowConfig config;
  config.label = build.label;
  config.page = "index.html";
  config.title = "Tolmo";
  config.width = build.width;
  config.height = build.height;
  // A reserve is built hidden and, since focused copies visible, without focus; the other kinds
  // have both flags set.
  config.visible = build.kind != window_pool::WindowBuildKind::Reserve;
  config.focused = config.visible;
  return config;
}

// Until the page's first paint reaches the screen the view shows this
// instead of white. A reserve gets it too: it may be shown as a torn-off window.
void paint_page_background(ShellWindow& w) {
  const GdkRGBA colour{30 / 255.0, 30 / 255.0, 46 / 255.0, 1.0};
  webkit_web_view_set_background_color(w.view(), &colour);
}

// The point names the inner rectangle's top-left corner, not the frame's:
// what the window manager adds around a window then cannot push it aside.
void place_inner(ShellWindow& w, int x, int y) {
  // The gravity has to be set before the move, because GTK reads a position according to the
  // gravity in force: under the default north-west gravity the same x and y would name the frame's
  // corner.
  gtk_window_set_gravity(w.gtk_window(), GDK_GRAVITY_STATIC);
  w.set_position(x, y);
}

// Widths of the frame on each side of the inner rectangle; all zero stands for a window without a
// frame.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// How far the window manager's frame reaches beyond the inner rectangle of a shown window.
std::optional<FrameExtents> frame_extents(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A widget that is not realized has no GdkWindow, and a hidden one is skipped as well, so the
  // caller can go on to the next window.
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window))) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int right_edge = x + gdk_window_get_width(gdk), bottom_edge = y + gdk_window_get_height(gdk);
  // With an inner rectangle at 105,130 of 800x600 and a frame at 100,100 of 810x635, the margins
  // are left 5, top 30, right 910 - 905 = 5 and bottom 735 - 730 = 5. The clamp keeps a frame
  // reported inside the inner rectangle from giving a negative margin.
  return FrameExtents{std::max(0, x - frame.x), std::max(0, y - frame.y),
                      std::max(0, frame.x + frame.width - right_edge), std::max(0, frame.y + frame.height - bottom_edge)};
}

}  // namespace

// Runs act on the window with this label, or returns WindowUnavailable without calling it. act has
// finished when this returns, which is why callers may capture their locals and parameters by
// reference.
template <class Act>
lib::Result<void> ShellWindowSystem::with_window(const std::string& label, Act act) {
  ShellWindow* w = app_.window(label);
  if (!w || w->destroyed()) return lib::AppError::WindowUnavailable{label};
  act(*w);
  return {};
}

lib::Result<void> ShellWindowSystem::build(const window_pool::WindowBuild& build) {
  ShellWindow* w = app_.create_window(config_for(build));
  // A null window is taken to mean that the label is in use, and the build ends before any of the
  // adjustments below.
  if (!w) return lib::AppError::Other{"a window labelled " + build.label + " already exists"};
  if (build.kind != window_pool::WindowBuildKind::Fallback) paint_page_background(*w);
  // Only a torn-off window uses the build's x and y; for the other kinds they are ignored.
  if (build.kind == window_pool::WindowBuildKind::TornOff) place_inner(*w, build.x, build.y);
  return {};
}

void ShellWindowSystem::after_page_drawn(const std::string& label, guint at_most_ms, std::function<void()> then) {
  ShellWindow* w = app_.window(label);
  if (!w || w->destroyed()) {
    // There is nothing to wait for without a window, but the work must still run, so it is handed
    // on instead of being dropped.
    run_when_idle(std::move(then));
    return;
  }
  shell::after_page_drawn(w->view(), at_most_ms, std::move(then));
}

void ShellWindowSystem::after_page_quiet(const std::string& label, QuietWait wait, std::function<void()> then) {
  after_requests_quiet(
      [this, label]() -> std::optional<RequestClock::time_point> {
        // The window is looked up again at each question, so one destroyed during the wait is
        // noticed and reported as nullopt. The label is captured by value because the wait goes on
        // after this call returns; this object must last as long as the wait does.
        const ShellWindow* w = app_.window(label);
        if (!w || w->destroyed()) return std::nullopt;
        return w->last_request();
      },
      wait, std::move(then));
}

bool ShellWindowSystem::exists(const std::string& label) {
  const ShellWindow* w = app_.window(label);
  return w && !w->destroyed();
}

lib::Result<bool> ShellWindowSystem::is_focused(const std::string& label) {
  bool focused = false;
  auto asked = with_window(label, [&](ShellWindow& w) { focused = gtk_window_is_active(w.gtk_window()); });
  // An error is passed on, so that a missing window is not mistaken for one without focus.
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
// Goes to destroy() and not to request_close(), which would let a listening page keep the window.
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
  return with_window(label, [&](ShellWindow& w) { place_inner(w, x, y); });
}
lib::Result<void> ShellWindowSystem::emit(const std::string& label, const std::string& event,
                                          const nlohmann::json& payload) {
  return with_window(label, [&](ShellWindow& w) { w.emit(event, payload); });
}

// Windows are placed by their inner rectangle (see place_inner); the frame the
// other windows wear around theirs must stay in the work area too.
std::optional<window_pool::ScreenArea> ShellWindowSystem::placement_area(double x, double y) {
  GdkDisplay* display = gdk_display_get_default();
  // GDK answers with a nearby monitor when the point lies on none, so a point slightly off the
  // screen still gets an area.
  GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, int(x), int(y)) : nullptr;
  if (!monitor) return std::nullopt;
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  FrameExtents frame;
  // The first shown window stands for all of them, on the assumption that the window manager
  // frames them alike. When none is shown the margins stay zero and the whole work area is
  // returned.
  for (ShellWindow* w : app_.windows()) {
    if (auto shown = frame_extents(w->gtk_window())) {
      frame = *shown;
      break;
    }
  }
  // A work area at 0,27 of 1920x1053 with margins left 5, top 30, right 5 and bottom 5 gives 5,57
  // of 1910x1018: an inner rectangle kept inside it leaves room for its frame.
  return window_pool::ScreenArea{double(work.x + frame.left), double(work.y + frame.top),
                                 double(work.width - frame.left - frame.right),
                                 double(work.height - frame.top - frame.bottom)};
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
    // A window that is not realized has no GdkWindow; it is still listed, with its minimized flag
    // and geometry left as WindowFrame sets them up.
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
      f.minimized = (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      f.outer_position = window_pool::PhysicalPoint{double(frame.x), double(frame.y)};
      f.outer_size = window_pool::PhysicalSize{double(frame.width), double(frame.height)};
      int x = 0, y = 0;
      // The origin is the inner top-left corner, while the extents above include the window
      // manager's frame; the two positions differ by the left and top margins.
      gdk_window_get_origin(gdk, &x, &y);
      f.inner_position = window_pool::PhysicalPoint{double(x), double(y)};
    }
    out.push_back(f);
  }
  return out;
}

}  // namespace shell
