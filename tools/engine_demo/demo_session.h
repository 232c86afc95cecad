// One shell on a real pseudo-terminal driven through the engine binding: the
// shell's output goes into a VtTerminal, the terminal's replies (device
// status, attributes, ...) go back through its write callback, typed keys go
// through the key encoder, and the screen comes out as plain text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pty_shell.h"
#include "typed_keys.h"
#include "vt_key_encoder.h"
#include "vt_key_event.h"
#include "vt_terminal.h"

namespace engine_demo {

class DemoSession {
 public:
  // Starts the shell; nothing on failure, with the reason in `error`.
  static std::optional<DemoSession> start(std::uint16_t cols, std::uint16_t rows, std::string& error);

  DemoSession(DemoSession&&) = default;
  DemoSession& operator=(DemoSession&&) = delete;

  // Encodes each key for the terminal's current keyboard modes and writes
  // it to the shell.
  bool type(const std::vector<TypedKey>& keys);
  // Feeds the shell's output to the terminal until the screen shows `text`.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout);
  // Ends the shell's input, feeds its output to the end and reaps it: the
  // shell's exit status, or nothing.
  std::optional<int> finish(std::chrono::milliseconds timeout);
  // The whole screen store (scrollback and active area) as plain text;
  // nothing, with error(), when the formatter failed.
  std::optional<std::string> screen();

  const std::string& error() const { return error_; }

 private:
  DemoSession(std::unique_ptr<PtyShell> shell, vt::VtTerminal terminal, vt::VtKeyEncoder encoder,
              vt::VtKeyEvent event);
  bool install_replies();
  PtyShell::Read pump(Clock::time_point deadline);
  bool engine_failed(const char* what, const vt::VtError& error);

  // The shell outlives the terminal: the write callback writes to it.
  std::unique_ptr<PtyShell> shell_;
  vt::VtTerminal terminal_;
  vt::VtKeyEncoder encoder_;
  vt::VtKeyEvent event_;
  std::string error_;
};

}  // namespace engine_demo
