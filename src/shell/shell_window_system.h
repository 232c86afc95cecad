#pragma once
// The window logic's view of the shell's windows: builds run-time windows
// loading the page, acts on them by label and answers the drag queries.
// Main thread only.
#include <functional>

#include "shell/app.h"
#include "shell/requests_quiet.h"
#include "window_pool/window_queries.h"
#include "window_pool/window_system.h"

namespace shell {

class ShellWindowSystem final : public window_pool::WindowSystem, public window_pool::WindowQueries {
 public:
  explicit ShellWindowSystem(App& app) : app_(app) {}

  lib::Result<void> build(const window_pool::WindowBuild& build) override;
  bool exists(const std::string& label) override;
  lib::Result<bool> is_focused(const std::string& label) override;
  std::vector<std::string> labels() override;
  lib::Result<void> show(const std::string& label) override;
  lib::Result<void> focus(const std::string& label) override;
  lib::Result<void> close(const std::string& label) override;
  lib::Result<void> destroy(const std::string& label) override;
  lib::Result<void> set_size(const std::string& label, int width, int height) override;
  lib::Result<void> set_position(const std::string& label, int x, int y) override;
  std::optional<window_pool::ScreenArea> placement_area(double x, double y) override;
  lib::Result<void> emit(const std::string& label, const std::string& event, const nlohmann::json& payload) override;
  void quit() override;

  std::vector<window_pool::WindowFrame> frames() override;

  // Runs `then` at low priority once the window's page has drawn what it had pending, or after
  // `at_most_ms` (at once when there is no such window).
  void after_page_drawn(const std::string& label, guint at_most_ms, std::function<void()> then);
  // Runs `then` at low priority once the window's page has asked the backend nothing for
  // `wait.quiet`, or after `wait.at_most`, or once the window is gone.
  void after_page_quiet(const std::string& label, QuietWait wait, std::function<void()> then);

 private:
  template <class Act>
  lib::Result<void> with_window(const std::string& label, Act act);

  App& app_;
};

}  // namespace shell
