/*
 * Runs one tab: waits for a command message or program output, handles it, then considers sending
 * a frame to the window. Output goes through the OSC scanner and into the engine, while keys,
 * pastes and mouse events are turned into bytes for the writer queue. Handlers don't draw; they
 * set pacer_.dirty, and render_step decides when that becomes a frame. prepare() has to succeed
 * before run(), because it installs the engine callbacks and the default colours that output
 * relies on. Any step that returns Exit ends the loop, and exit_status() then gives the result.
 */
#include "tab/tab_loop.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "wire/events/event_names.h"
#include "wire/events/terminal_events.h"
#include "lib/diagnostic_log.h"
#include "lib/unicode_text.h"
#include "tab/engine_colors.h"
#include "tab/hex_color.h"
#include "tab/interrupt.h"
#include "tab/key_input.h"
#include "tab/osc_color_reply.h"
#include "tab/paste_input.h"
#include "tab/process_name.h"
#include "tab/selection_text.h"

namespace tab {

namespace {

using namespace std::chrono_literals;

constexpr auto WAKE_INTERVAL = 5ms;

// Capping the cell size first keeps the 32-bit product from wrapping: 65535 * 65535 = 4294836225
// still fits. The second cap matters on its own: 300 cells of 300 px give 65535, where a bare cast
// of 90000 would leave 24464.
std::uint16_t pixels_u16(std::uint16_t cells, std::uint32_t cell_px) {
  const std::uint32_t cell16 = std::min<std::uint32_t>(cell_px, 0xFFFF);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{cells} * cell16, 0xFFFF));
}

// The product is taken in 64 bits, where a 16-bit count times a 32-bit size always fits, and is
// then capped at the 32-bit maximum.
std::uint32_t pixels_u32(std::uint16_t cells, std::uint32_t cell_px) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{cells} * cell_px, std::numeric_limits<std::uint32_t>::max()));
}

std::string tab_tag(std::uint64_t id) { return "[tab " + std::to_string(id) + "] "; }

}  // namespace

// Keeps a reference to start, which must outlive the loop; the engine is owned.
TabLoop::TabLoop(TabStart& start, std::unique_ptr<TabEngine> engine, WriterQueue writer_queue)
    : start_(start),
      engine_(std::move(engine)),
      writer_queue_(std::move(writer_queue)),
      scanner_(start.services.host_name),
      pacer_(start.services.clock()) {}

lib::Result<void> TabLoop::prepare() {
  auto engine_error = [](const vt::VtError& error) { return lib::AppError::Engine{error}; };
  // The write-back handler runs inside vt_write on this thread, so it must
  // not wait: replies that find the writer queue full are dropped.
  WriterQueue replies = writer_queue_;
  if (auto set = engine_->set_write_back([replies](std::span<const std::uint8_t> bytes) {
        queue_bytes(replies, Bytes(bytes.begin(), bytes.end()));
      });
      !set.ok()) {
    return engine_error(set.error());
  }
  // The callback shares ownership of the flag, so the flag lives as long as the engine keeps the
  // callback. It only records the bell; output_step collects it after vt_write.
  std::shared_ptr<bool> bell = bell_;
  if (auto set = engine_->set_bell([bell] { *bell = true; }); !set.ok()) return engine_error(set.error());
  std::shared_ptr<config::SharedConfig> config = start_.config;
  // The weights add up to 1000, so the threshold 128000 stands for a brightness of 128 on the 0 to
  // 255 scale. A background with r, g and b all 127 gives 127000 and answers 1; all 128 gives
  // exactly 128000 and answers 0. The theme is read on each query, so a theme change needs no new
  // callback.
  if (auto set = engine_->set_color_scheme([config]() -> std::optional<std::int32_t> {
        const Rgb bg = parse_hex_color(config->theme().background);
        const std::uint32_t luma = 299u * bg.r + 587u * bg.g + 114u * bg.b;
        return luma < 128000 ? 1 : 0;
      });
      !set.ok()) {
    return engine_error(set.error());
  }
  engine_->mouse_encoder_set_track_last_cell(true);
  // The snapshot starts with the engine's default palette, which the theme's
  // 16 colours then override.
  if (const auto colors = engine_->render_state_colors(); colors.ok()) base_palette_ = colors.value().palette;
  // Has to follow the palette read above, because the theme's colours are laid over base_palette_.
  apply_theme(start_.config->theme());
  return {};
}

// Each turn handles one message or one batch of output and then gets a chance to draw. Exit breaks
// out before render_step, so output handled in that last turn gets no frame.
std::int32_t TabLoop::run() {
  for (;;) {
    const auto wait = pacer_.wait_limit(start_.services.clock(), WAKE_INTERVAL);
    const auto now = Clock::now();
    std::optional<Clock::time_point> deadline;
    // With a very large wait, now + wait would overflow the clock's range, so the deadline is left
    // empty then.
    if (now <= Clock::time_point::max() - wait) deadline = now + wait;
    const auto ready = select_ready(start_.messages, start_.output, deadline);
    // ready follows the argument order of select_ready: 0 for messages, 1 for output. With
    // neither, as when the deadline passes, step stays Continue and the turn goes on to
    // render_step, which is how a frame held back by the pacer gets out without new events.
    Step step = Step::Continue;
    if (ready == 1u) step = drain_output();
    if (ready == 0u) step = on_message(start_.messages.try_recv());
    if (step == Step::Exit) break;
    render_step();
  }
  return exit_status();
}

// The chunks that are waiting go to the engine one after another before the
// next frame, in one wake-up. At most a channel's worth: a reader that keeps
// refilling the channel does not hold messages off for longer.
TabLoop::Step TabLoop::drain_output() {
  for (std::size_t taken = 0; taken < OUTPUT_CHANNEL_CAPACITY; ++taken) {
    TryRecv<TerminalOutput> received = start_.output.try_recv();
    // Only Empty stops the batch quietly. A disconnected channel is passed on to on_output, which
    // turns it into Exit.
    if (received.status == TryRecvStatus::Empty) break;
    if (on_output(received) == Step::Exit) return Step::Exit;
  }
  return Step::Continue;
}

TabLoop::Step TabLoop::on_output(TryRecv<TerminalOutput>& received) {
  if (received.status == TryRecvStatus::Disconnected) return Step::Exit;
  if (received.value->is_end()) return Step::Exit;
  // Has to come before the next statement, which moves the chunk's buffer out to spare_chunks.
  output_step(*received.value->chunk);
  (void)start_.spare_chunks.try_send(std::move(*received.value->chunk));
  return Step::Continue;
}

TabLoop::Step TabLoop::on_message(TryRecv<TabMsg> received) {
  if (received.status == TryRecvStatus::Empty) return Step::Continue;
  // With no sender left, no command can arrive any more, so this is handled like msg::Close.
  if (received.status == TryRecvStatus::Disconnected) {
    close_far_end();
    return Step::Exit;
  }
  return handle(*received.value);
}

// Branches that may end the loop return their own step; the others fall through to Continue. The
// message is taken by non-const reference so that its bytes can be moved on instead of copied.
TabLoop::Step TabLoop::handle(TabMsg& message) {
  return std::visit(
      [this](auto& m) -> Step {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::Input>) {
          return send_path(std::move(m.bytes));
        } else if constexpr (std::is_same_v<M, msg::Key>) {
          auto encoded = encode_key(*engine_, m.event);
          if (!encoded.ok()) {
            lib::log_line(tab_tag(start_.id) + "key encode failed: " + vt::debug_string(encoded.error()));
            return Step::Continue;
          }
          // A key event can encode to nothing. Returning here keeps such an event from scrolling
          // the view, which send_path would do even for empty bytes.
          if (encoded.value().empty()) return Step::Continue;
          return send_path(std::move(encoded.value()));
        } else if constexpr (std::is_same_v<M, msg::Paste>) {
          return send_path(paste_bytes(*engine_, m.bytes));
        } else if constexpr (std::is_same_v<M, msg::Resize>) {
          resize(m);
        } else if constexpr (std::is_same_v<M, msg::Scroll>) {
          scroll(m.kind);
        } else if constexpr (std::is_same_v<M, msg::WheelScroll>) {
          if (handle_wheel(*engine_, mouse_sync_, writer_queue_, button_held_, m.rows, m.col, m.row, cell_)) {
            pacer_.dirty = true;
          }
        } else if constexpr (std::is_same_v<M, msg::Mouse>) {
          const MouseInput input = mouse_input(m.event);
          // Updated before encoding, so encode_mouse gets the button state with this event counted
          // in. Wheel messages read the same flag.
          button_held_ = button_held_after(button_held_, input);
          encode_mouse(*engine_, mouse_sync_, writer_queue_, input, m.event.col, m.event.row, button_held_, cell_);
        } else if constexpr (std::is_same_v<M, msg::CopySelection>) {
          // The asker gives up after COPY_TIMEOUT, so the result of try_send is ignored: an answer
          // that comes too late must not disturb the loop.
          const std::uint16_t cols = engine_->cols().value_or(0);
          (void)m.reply.try_send(selection_text(*engine_, m.start_col, m.start_row, m.end_col, m.end_row, cols));
        } else if constexpr (std::is_same_v<M, msg::Redraw>) {
          pacer_.dirty = true;
        } else if constexpr (std::is_same_v<M, msg::WindowFocus>) {
          pacer_.focused = m.focused;
          // Gaining focus asks for a frame; losing it only updates the pacer's flag.
          if (m.focused) pacer_.dirty = true;
        } else if constexpr (std::is_same_v<M, msg::ForegroundProcess>) {
          (void)m.reply.try_send(foreground_process());
        } else if constexpr (std::is_same_v<M, msg::AckRender>) {
          // The generation is the one begin_frame issued for a frame in render_step.
          pacer_.acknowledge(m.generation);
        } else if constexpr (std::is_same_v<M, msg::Close>) {
          close_far_end();
          return Step::Exit;
        }
        return Step::Continue;
      },
      message);
}

// Shared by typed text, encoded keys and pastes, so each of them returns the view to the bottom
// and is checked for Ctrl-C.
TabLoop::Step TabLoop::send_path(Bytes bytes) {
  const bool interrupt = contains_ctrl_c(bytes);
  // Counted before the interrupt can reach the program.
  const std::size_t queued_before = interrupt ? start_.output.len() : 0;
  if (scroll_to_bottom()) pacer_.dirty = true;
  queue_bytes(writer_queue_, std::move(bytes));
  // Discarding starts only once the Ctrl-C is queued, and gets the count taken before that. Input
  // without Ctrl-C never touches the waiting output.
  return interrupt && discard_flooded_output(start_.output, queued_before) ? Step::Exit : Step::Continue;
}

// Typing returns the view to the bottom. Only that move changes the screen
// before the program answers (a selection lives in the page, which clears
// and redraws it itself): a frame of an unchanged screen would spend the
// frame interval, and the echo behind it would wait that out.
bool TabLoop::scroll_to_bottom() {
  const auto before = engine_->scrollbar();
  engine_->scroll_viewport(ViewportScroll::bottom());
  const auto after = engine_->scrollbar();
  // If either reading fails, the view counts as moved: a frame too many does less harm than a
  // screen left out of date. Offsets 40 then 100 mean it moved; 100 then 100 mean it was at the
  // bottom already.
  return !before.ok() || !after.ok() || before.value().offset != after.value().offset;
}

// Scans the chunk for colour queries, the working directory and notifications, then feeds the same
// bytes to the engine. Colour replies are queued before vt_write, so they go ahead of replies the
// engine itself makes to this chunk.
void TabLoop::output_step(const Bytes& chunk) {
  const osc_notify::OscScanResult scan = scanner_.feed(chunk);
  if (!scan.color_queries.empty()) {
    // One copy of the theme serves all queries in the chunk, so a foreground and a background
    // reply can't come from two different themes.
    const config::Theme theme = start_.config->theme();
    for (const auto& query : scan.color_queries) {
      const bool foreground = query.kind == osc_notify::ColorQuery::Kind::Foreground;
      // OSC 10 is the foreground colour and OSC 11 the background.
      const std::string reply = osc_color_reply(foreground ? 10 : 11,
                                                parse_hex_color(foreground ? theme.foreground : theme.background),
                                                query.terminator);
      queue_bytes(writer_queue_, Bytes(reply.begin(), reply.end()));
    }
  }
  // Only an existing directory given in full: a relative one would be taken
  // from this process's working directory, not the program's.
  if (scan.cwd && std::filesystem::path(*scan.cwd).is_absolute()) {
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing, and the slot
    // then keeps the directory stored earlier. TabRegistry::terminal_cwd reads the slot.
    if (std::filesystem::is_directory(*scan.cwd, ec)) start_.cwd_slot->store(*scan.cwd);
  }
  engine_->vt_write(chunk);
  pacer_.dirty = true;
  // Reads and clears the flag in one go, so several bells in a chunk count as one and none carries
  // over to the next chunk.
  const bool bell = std::exchange(*bell_, false);
  if (bell || !scan.notifications.empty()) notification_step(bell, scan.notifications);
}

void TabLoop::notification_step(bool bell, const std::vector<osc_notify::OscNotification>& notifications) {
  const auto event = notifications_.admit(start_.id, bell, notifications, start_.services.clock());
  if (!event) return;
  const auto target = start_.registry->render_target(start_.id);
  // An admitted event is dropped, not kept for later, when no open and listening window shows the
  // tab.
  if (!target) return;
  lib::JsonWriter json;
  wire::write_json(json, *event);
  (void)start_.services.emitter->emit_to(*target, wire::events::TERMINAL_NOTIFICATION, json.take());
}

// Tells the far end and the engine about the new size. The local terminal takes 16-bit pixel sizes
// and the SSH channel 32-bit ones, hence the two pixel helpers.
void TabLoop::resize(const msg::Resize& size) {
  if (auto* local = std::get_if<LocalBackend>(&start_.backend)) {
    (void)local->master.resize({size.rows, size.cols, pixels_u16(size.cols, size.cell_width_px),
                                pixels_u16(size.rows, size.cell_height_px)});
  } else {
    (void)std::get<SshBackend>(start_.backend)
        .input.send(shell_input::Resize{pixels_u32(size.cols, size.cell_width_px),
                                        pixels_u32(size.rows, size.cell_height_px), size.cols, size.rows});
  }
  (void)engine_->resize(size.cols, size.rows, size.cell_width_px, size.cell_height_px);
  // At least 1 px each way, so a resize can't hand the mouse and wheel code a zero cell size: 0 x
  // 18 is stored as 1 x 18.
  cell_ = {std::max<std::uint32_t>(size.cell_width_px, 1), std::max<std::uint32_t>(size.cell_height_px, 1)};
  pacer_.dirty = true;
}

void TabLoop::scroll(const wire::ScrollKindWire& kind) {
  using Kind = wire::ScrollKindWire::Kind;
  // Signed, so PageUp can negate it: 24 rows scroll by -24. If the row count can't be read, a page
  // is one line.
  const auto page = [this] { return static_cast<std::int64_t>(engine_->rows().value_or(1)); };
  switch (kind.kind) {
    case Kind::Top: engine_->scroll_viewport(ViewportScroll::top()); break;
    case Kind::Bottom: engine_->scroll_viewport(ViewportScroll::bottom()); break;
    case Kind::LineUp: engine_->scroll_viewport(ViewportScroll::by(-1)); break;
    case Kind::LineDown: engine_->scroll_viewport(ViewportScroll::by(1)); break;
    case Kind::PageUp: engine_->scroll_viewport(ViewportScroll::by(-page())); break;
    case Kind::PageDown: engine_->scroll_viewport(ViewportScroll::by(page())); break;
    case Kind::Delta: engine_->scroll_viewport(ViewportScroll::by(kind.delta)); break;
  }
  pacer_.dirty = true;
}

// Reports a process group only when it is not the tab's own child. With child 500, foreground
// group 500 means the child itself is in front and gives none, while group 612 is reported. SSH
// tabs have no local process to ask about.
std::optional<wire::ForegroundProcess> TabLoop::foreground_process() const {
  const auto* local = std::get_if<LocalBackend>(&start_.backend);
  if (!local) return std::nullopt;
  const auto group = local->master.foreground_process_group();
  const pid_t child = local->child.pid();
  if (!group || *group < 1 || child <= 0 || *group == child) return std::nullopt;
  return wire::ForegroundProcess{*group, process_name(*group)};
}

// Does nothing for a local tab, whose child is ended later by exit_status().
void TabLoop::close_far_end() {
  if (auto* ssh = std::get_if<SshBackend>(&start_.backend)) (void)ssh->input.send(shell_input::Close{});
}

void TabLoop::render_step() {
  const auto now = start_.services.clock();
  // The step runs after every chunk of output; the registry's lock is taken
  // only when the pacer would send a frame.
  if (!pacer_.due(now)) return;
  // services.exiting may be null, which counts as not exiting. During exit the registry isn't
  // asked and the pacer gets no target.
  const bool exiting = start_.services.exiting && start_.services.exiting->load();
  const auto target = exiting ? std::nullopt : start_.registry->render_target(start_.id);
  const auto label = pacer_.should_emit(target, now);
  if (!label) return;
  const std::uint64_t generation = pacer_.begin_frame(now);
  const config::Theme theme = start_.config->theme();
  // Applied before the frame is written, so the engine's default colours match the theme handed to
  // write_render_frame.
  apply_theme(theme);
  auto frame = write_render_frame(*engine_, start_.id, generation, theme, scratch_);
  if (frame) {
    auto emitted = start_.services.emitter->emit_to(*label, wire::events::TERMINAL_RENDER, std::move(*frame));
    if (!emitted) {
      lib::log_line(tab_tag(start_.id) + "emit failed: " + lib::debug_string(emitted.error()));
      return;
    }
  }
  ++emitted_frames_;
  // Logs just the first and the tenth frame, enough to see that frames flow without a line for
  // each.
  if (emitted_frames_ == 1 || emitted_frames_ == 10) {
    lib::log_line(tab_tag(start_.id) + "emitted render #" + std::to_string(emitted_frames_));
  }
}

// The theme becomes the terminal's default colours whenever it changes, so
// palette colours in frames follow the theme while programs can still set
// their own.
void TabLoop::apply_theme(const config::Theme& theme) {
  // Makes the call before every frame cheap. applied_theme_ starts empty, which equals no theme,
  // so the first call always sets the colours.
  if (applied_theme_ == theme) return;
  (void)engine_->set_default_colors(default_colors_from_theme(theme, base_palette_));
  applied_theme_ = theme;
}

// A local child is terminated and waited for, and its result is returned; an SSH tab returns 0.
std::int32_t TabLoop::exit_status() {
  if (auto* local = std::get_if<LocalBackend>(&start_.backend)) return local->child.terminate_and_wait();
  return 0;
}

}  // namespace tab
