/*
 * Runs a shell on a pseudo-terminal against a terminal engine, so a caller can type keys and check
 * what the screen shows. Keys pass through the encoder to the shell's input; the shell's output
 * comes back through pump, which feeds it to the engine, and screen formats the engine's state as
 * text. Output reaches the engine only while pump runs, so the screen stands still between calls
 * to wait_for or finish. Failures are reported by a false or empty result, with the reason kept in
 * error_.
 */
#include "demo_session.h"

#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "screen_text.h"
#include "vt_error.h"

namespace engine_demo {
namespace {

constexpr std::uint64_t kScrollbackBytes = 1 << 20;

std::string engine_error(const char* what, const vt::VtError& error) {
  return std::string(what) + ": engine error: " + vt::debug_string(error);
}

}  // namespace

std::optional<DemoSession> DemoSession::start(std::uint16_t cols, std::uint16_t rows, std::string& error) {
  vt::VtResult<vt::VtTerminal> terminal = vt::VtTerminal::create({cols, rows, kScrollbackBytes});
  if (!terminal.ok()) {
    error = engine_error("creating the terminal", terminal.error());
    return std::nullopt;
  }
  vt::VtResult<vt::VtKeyEncoder> encoder = vt::VtKeyEncoder::create();
  vt::VtResult<vt::VtKeyEvent> event = vt::VtKeyEvent::create();
  // If both failed, the encoder's error is the one reported.
  if (!encoder.ok() || !event.ok()) {
    error = engine_error("creating the key encoder", encoder.ok() ? event.error() : encoder.error());
    return std::nullopt;
  }
  // Created last, so an engine failure above returns before there is a shell to clean up.
  auto shell = std::make_unique<PtyShell>(cols, rows);
  if (!shell->error().empty()) {
    error = shell->error();
    return std::nullopt;
  }
  DemoSession session(std::move(shell), std::move(terminal).value(), std::move(encoder).value(),
                      std::move(event).value());
  if (!session.install_replies()) {
    error = session.error();
    return std::nullopt;
  }
  return session;
}

DemoSession::DemoSession(std::unique_ptr<PtyShell> shell, vt::VtTerminal terminal, vt::VtKeyEncoder encoder,
                         vt::VtKeyEvent event)
    : shell_(std::move(shell)),
      terminal_(std::move(terminal)),
      encoder_(std::move(encoder)),
      event_(std::move(event)) {}

// The engine answers queries in the middle of vt_write; the answers go
// straight back to the shell's input. A failed write is kept in the shell's
// error and reported after the write returns.
bool DemoSession::install_replies() {
  // The callback holds the PtyShell's own address, not the session's: moving the session moves the
  // unique_ptr but leaves the shell where it is, so the pointer stays valid when start returns the
  // session.
  PtyShell* shell = shell_.get();
  const vt::VtResult<void> installed =
      terminal_.set_write_pty([shell](const vt::VtTerminalView&, std::span<const std::uint8_t> bytes) {
        shell->write(bytes);
      });
  return installed.ok() || engine_failed("installing the reply callback", installed.error());
}

bool DemoSession::engine_failed(const char* what, const vt::VtError& error) {
  error_ = engine_error(what, error);
  return false;
}

bool DemoSession::type(const std::vector<TypedKey>& keys) {
  std::vector<std::uint8_t> bytes;
  for (const TypedKey& key : keys) {
    // Output pumped since the last key may have changed the terminal's modes, so the encoder takes
    // them afresh. The one event object serves all keys, hence every field is set each time.
    encoder_.set_options_from_terminal(terminal_);
    event_.set_action(vt::KeyAction::Press);
    event_.set_key(key.key);
    event_.set_mods(key.mods);
    event_.set_consumed_mods(key.consumed_mods);
    event_.set_unshifted_codepoint(key.unshifted);
    event_.set_utf8(key.text.empty() ? std::nullopt : std::optional<std::string_view>(key.text));
    bytes.clear();
    if (const vt::VtResult<void> encoded = encoder_.encode(event_, bytes); !encoded.ok()) {
      return engine_failed("encoding a key", encoded.error());
    }
    if (!shell_->write(bytes)) {
      error_ = shell_->error();
      return false;
    }
  }
  return true;
}

PtyShell::Read DemoSession::pump(Clock::time_point deadline) {
  std::array<std::uint8_t, 65536> buffer;
  std::size_t got = 0;
  const PtyShell::Read read = shell_->read(buffer, got, deadline);
  if (read == PtyShell::Read::Data) terminal_.vt_write(std::span(buffer.data(), got));
  // Checked after vt_write because a reply sent during it may have failed; that turns even a Data
  // read into Failed.
  if (!shell_->error().empty()) {
    error_ = shell_->error();
    return PtyShell::Read::Failed;
  }
  return read;
}

bool DemoSession::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  // Fixed once, so a shell that keeps printing cannot extend the wait. The screen is checked
  // before the first read, so text already showing succeeds at once.
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const std::optional<std::string> shown = screen();
    if (!shown) return false;
    if (shown->find(text) != std::string::npos) return true;
    switch (pump(deadline)) {
      case PtyShell::Read::Data: continue;
      case PtyShell::Read::End: error_ = "the shell closed its terminal"; return false;
      case PtyShell::Read::Timeout: error_ = "the screen did not show \"" + std::string(text) + "\" in time"; return false;
      case PtyShell::Read::Failed: return false;
    }
  }
}

std::optional<int> DemoSession::finish(std::chrono::milliseconds timeout) {
  if (!type({ctrl_d()})) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    switch (pump(deadline)) {
      case PtyShell::Read::Data: continue;
      // Leaves only the switch; the break below it leaves the loop.
      case PtyShell::Read::End: break;
      case PtyShell::Read::Timeout: error_ = "the shell did not exit in time"; return std::nullopt;
      case PtyShell::Read::Failed: return std::nullopt;
    }
    break;
  }
  // Shares the deadline with the draining above: of a 2000 ms timeout, 1500 ms spent reading
  // leaves 500 ms here.
  const std::optional<int> status = shell_->wait(deadline);
  if (!status) error_ = "the shell did not exit in time";
  return status;
}

std::optional<std::string> DemoSession::screen() {
  vt::VtResult<std::string> text = screen_text(terminal_.handle());
  if (!text.ok()) {
    engine_failed("formatting the screen", text.error());
    return std::nullopt;
  }
  return std::move(text).value();
}

}  // namespace engine_demo
