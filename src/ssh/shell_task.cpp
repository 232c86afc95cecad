#include "ssh/shell_task.h"

#include <pthread.h>

#include <thread>

#include "ssh/connection_pool.h"

namespace ssh {

namespace shell_lines {
namespace {

std::string line(const char* colour, const std::string& text) {
  return "\r\n\x1b[" + std::string(colour) + "m" + text + "\x1b[0m\r\n";
}

}  // namespace

std::string connecting(const std::string& label, const std::string& address) {
  return line("36", "→ connecting to " + label + " (" + address + ")…");
}
std::string connected() { return line("32", "✓ connected."); }
std::string reconnected() { return line("32", "✓ reconnected."); }
std::string lost() { return line("33", "⚠ connection lost — reconnecting… (Ctrl+C cancels)"); }
std::string error(const std::string& display_text) { return "\r\n\x1b[31mSSH error:\x1b[0m " + display_text + "\r\n"; }

}  // namespace shell_lines

namespace {

using tab::ShellInput;
namespace input = tab::shell_input;

class ShellTask {
 public:
  explicit ShellTask(ShellTaskStart start)
      : s_(std::move(start)), label_(s_.conn->host_label()), address_(s_.conn->host_address()) {}

  void run() {
    while (connect() && open_shell()) {
      if (!serve()) break;
    }
    end();
  }

 private:
  enum class Step { Go, Stop };

  void say(const std::string& text) { (void)s_.output.send(tab::TerminalOutput::data(tab::Bytes(text.begin(), text.end()))); }

  // Input while no shell is open: typed bytes have nowhere to go, a resize
  // is remembered for the next shell.
  Step idle_input(ShellInput message) {
    if (std::holds_alternative<input::Close>(message)) return Step::Stop;
    if (auto* resize = std::get_if<input::Resize>(&message)) {
      cols_ = resize->cols;
      rows_ = resize->rows;
    }
    return Step::Go;
  }

  // Waits for a live session, watching the tab's input meanwhile (the
  // input is looked at first). False when the tab went or connecting failed.
  bool connect() {
    if (first_attempt_) say(shell_lines::connecting(label_, address_));
    auto [result_tx, result_rx] = tab::bounded<lib::Result<std::uint64_t>>(1);
    s_.conn->ensure_connected([tx = result_tx](lib::Result<std::uint64_t> result) { (void)tx.try_send(std::move(result)); });
    result_tx.reset();
    for (;;) {
      auto message = s_.input.try_recv();
      if (message.status == tab::TryRecvStatus::Disconnected) return false;
      if (message.status == tab::TryRecvStatus::Value) {
        if (idle_input(std::move(*message.value)) == Step::Stop) return false;
        continue;
      }
      auto result = result_rx.try_recv();
      if (result.status == tab::TryRecvStatus::Value) {
        if (!*result.value) {
          say(shell_lines::error(lib::to_string(result.value->error())));
          return false;
        }
        generation_ = result.value->value();
        return true;
      }
      if (result.status == tab::TryRecvStatus::Disconnected) {
        say(shell_lines::error(lib::to_string(lib::AppError::Ssh{"connection closed"})));
        return false;
      }
      (void)tab::select_ready(s_.input, result_rx, std::nullopt);
    }
  }

  // Opens the pseudo-terminal shell; keys typed meanwhile wait in the input
  // queue. False ends the task.
  bool open_shell() {
    for (;;) {
      auto [opened_tx, opened_rx] = tab::bounded<ChannelOpened>(1);
      s_.conn->open_channel(generation_, ChannelRequest{ChannelRequest::Shell{"xterm-256color", cols_, rows_}},
                            [tx = opened_tx](ChannelOpened opened) { (void)tx.try_send(std::move(opened)); });
      opened_tx.reset();
      auto opened = opened_rx.recv();
      if (opened && opened->channel) {
        channel_ = std::move(opened->channel);
        say(first_attempt_ ? shell_lines::connected() : shell_lines::reconnected());
        first_attempt_ = false;
        return true;
      }
      first_attempt_ = false;
      if (opened && !opened->lost) {
        // The server turned this one channel down on a live session: only
        // this tab ends; the connection and its other users go on. The tab
        // leaves the window at its end, so the window is told the reason too.
        const std::string display = lib::to_string(lib::AppError::Ssh{opened->error});
        say(shell_lines::error(display));
        s_.conn->report_channel_error(display);
        return false;
      }
      s_.conn->mark_lost(generation_);
      if (!connect()) return false;
    }
  }

  // Carries bytes both ways until the shell ends (false) or is lost (true:
  // connect again). The tab's input is looked at first; while the channel
  // holds too many unsent bytes, typing waits and only output is taken.
  bool serve() {
    for (;;) {
      const bool writable = channel_->writable();
      if (writable) {
        auto message = s_.input.try_recv();
        if (message.status == tab::TryRecvStatus::Disconnected) return close_shell();
        if (message.status == tab::TryRecvStatus::Value) {
          if (!shell_input(std::move(*message.value))) return close_shell();
          continue;
        }
      }
      std::optional<ChannelEvent> event = writable ? channel_->take() : channel_->next();
      if (event) {
        const Outcome outcome = on_channel(std::move(*event));
        if (outcome == Outcome::Ended) return finish_shell();
        if (outcome == Outcome::Lost) return lose_shell();
        continue;
      }
      if (channel_->ended()) {
        lost_session_ = true;
        return lose_shell();
      }
      if (writable) (void)tab::select_ready(s_.input, channel_->events(), std::nullopt);
    }
  }

  bool shell_input(ShellInput message) {
    if (std::holds_alternative<input::Close>(message)) return false;
    if (auto* data = std::get_if<input::Data>(&message)) {
      channel_->write(std::move(data->bytes));
    } else if (auto* resize = std::get_if<input::Resize>(&message)) {
      cols_ = resize->cols;
      rows_ = resize->rows;
      channel_->resize(cols_, rows_);
    }
    return true;
  }

  enum class Outcome { More, Ended, Lost };

  Outcome on_channel(ChannelEvent event) {
    switch (event.kind) {
      case ChannelEvent::Kind::Data:
        // Waits while the tab is behind; the connection stops reading only
        // this channel meanwhile.
        if (!s_.output.send(tab::TerminalOutput::data(std::move(event.bytes)))) return Outcome::Ended;
        return Outcome::More;
      case ChannelEvent::Kind::ExitStatus:
      case ChannelEvent::Kind::ExitSignal:
        return Outcome::Ended;
      case ChannelEvent::Kind::Closed:
        lost_session_ = event.lost;
        return Outcome::Lost;
      case ChannelEvent::Kind::Eof:
      case ChannelEvent::Kind::Writable:
        return Outcome::More;
    }
    return Outcome::More;
  }

  // The tab closed: end-of-file, then the channel's close.
  bool close_shell() {
    channel_->close();
    channel_.reset();
    return false;
  }

  bool finish_shell() {
    channel_.reset();
    return false;
  }

  // The channel ended without an exit status: say so and open a new shell.
  // Only a session that really went away is reported lost to the
  // connection, so a server closing one channel spares the other tabs.
  bool lose_shell() {
    say(shell_lines::lost());
    channel_.reset();
    if (lost_session_) s_.conn->mark_lost(generation_);
    lost_session_ = false;
    return true;
  }

  void end() {
    channel_.reset();
    (void)s_.output.send(tab::TerminalOutput::end());
    s_.pool->release(s_.conn, s_.user_id);
    s_.input.reset();
  }

  ShellTaskStart s_;
  std::string label_;
  std::string address_;
  std::uint16_t cols_ = s_.cols;
  std::uint16_t rows_ = s_.rows;
  bool first_attempt_ = true;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Channel> channel_;
  bool lost_session_ = false;
};

}  // namespace

void start_shell_task(ShellTaskStart start) {
  std::thread([start = std::move(start)]() mutable {
    pthread_setname_np(pthread_self(), "ssh-shell");
    ShellTask(std::move(start)).run();
  }).detach();
}

}  // namespace ssh
