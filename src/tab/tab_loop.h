#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "osc_notify/notification_gate.h"
#include "osc_notify/osc_scanner.h"
#include "tab/pointer_input.h"
#include "tab/render_frame_writer.h"
#include "tab/render_pacer.h"
#include "tab/tab_thread.h"

namespace tab {

// The state of one tab's main thread and its handling of every event. Made
// by run_tab once the writer thread and the engine are up.
class TabLoop {
 public:
  TabLoop(TabStart& start, std::unique_ptr<TabEngine> engine, WriterQueue writer_queue);
  TabLoop(const TabLoop&) = delete;
  TabLoop& operator=(const TabLoop&) = delete;

  // Installs the engine callbacks and the theme's colours.
  lib::Result<void> prepare();
  // Runs until an exit condition; then the exit status.
  std::int32_t run();

 private:
  enum class Step { Continue, Exit };

  Step drain_output();
  Step on_output(TryRecv<TerminalOutput>& received);
  Step on_message(TryRecv<TabMsg> received);
  Step handle(TabMsg& message);
  void output_step(const Bytes& chunk);
  void notification_step(bool bell, const std::vector<osc_notify::OscNotification>& notifications);
  Step send_path(Bytes bytes);
  // Whether returning the view to the bottom moved it.
  bool scroll_to_bottom();
  void resize(const msg::Resize& size);
  void scroll(const wire::ScrollKindWire& kind);
  std::optional<wire::ForegroundProcess> foreground_process() const;
  void close_far_end();
  void render_step();
  void apply_theme(const config::Theme& theme);
  std::int32_t exit_status();

  TabStart& start_;
  std::unique_ptr<TabEngine> engine_;
  WriterQueue writer_queue_;
  osc_notify::OscScanner scanner_;
  osc_notify::NotificationGate notifications_;
  std::shared_ptr<bool> bell_ = std::make_shared<bool>(false);
  RenderPacer pacer_;
  FrameScratch scratch_;
  std::uint64_t emitted_frames_ = 0;
  bool button_held_ = false;
  CellSize cell_;
  MouseEncoderSync mouse_sync_;
  Palette base_palette_{};
  std::optional<config::Theme> applied_theme_;
};

}  // namespace tab
