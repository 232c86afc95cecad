/*
 * Drives one shell from a ConnectionPool with no terminal: keystrokes go in as ShellInput
 * messages, and output chunks are gathered into `seen`. The constructor already opens the shell,
 * so a wait can follow at once. The two waits share `seen` and `ended`: text read by one still
 * counts for the other, and once the end marker has been read neither touches the queue again.
 */
#pragma once

// An SSH tab as the shell task sees it: its input queue and its output
// queue, without a terminal.

#include <string>

#include "ssh/connection_pool.h"
#include "tests/ssh/ssh_test_support.h"

namespace ssh::testing {

struct ShellTab {
  tab::Sender<tab::ShellInput> input;
  tab::Receiver<tab::TerminalOutput> output;
  std::string seen;
  bool ended = false;

  ShellTab(ConnectionPool& pool, const wire::SshConnectConfig& config, std::uint16_t cols = 80,
           std::uint16_t rows = 24) {
    auto [tx, rx] = tab::bounded<tab::TerminalOutput>(tab::OUTPUT_CHANNEL_CAPACITY);
    output = std::move(rx);
    input = pool.open_shell(config, std::move(tx), cols, rows);
  }

  // Reads output until `text` has been seen `count` times (or the end).
  bool wait_for(const std::string& text, std::chrono::seconds limit = 30s, std::size_t count = 1) {
    const auto deadline = tab::Clock::now() + limit;
    // Searches all of `seen`, not the newest chunk, so text split over two chunks is found and
    // text read earlier needs no further read.
    while (occurrences(text) < count && !ended) {
      auto chunk = output.recv_until(deadline);
      if (!chunk) return false;
      if (chunk->is_end()) {
        ended = true;
      } else {
        seen.append(chunk->chunk->begin(), chunk->chunk->end());
      }
    }
    return occurrences(text) >= count;
  }
  bool wait_end(std::chrono::seconds limit = 30s) {
    const auto deadline = tab::Clock::now() + limit;
    while (!ended) {
      auto chunk = output.recv_until(deadline);
      if (!chunk) return false;
      if (chunk->is_end()) ended = true;
      else seen.append(chunk->chunk->begin(), chunk->chunk->end());
    }
    return true;
  }
  std::size_t occurrences(const std::string& text) const {
    std::size_t n = 0;
    // Matches do not overlap: "aa" counts twice in "aaaa".
    for (auto at = seen.find(text); at != std::string::npos; at = seen.find(text, at + text.size())) ++n;
    return n;
  }
  void type(const std::string& text) { input.send(tab::shell_input::Data{tab::Bytes(text.begin(), text.end())}); }
  void resize(std::uint16_t cols, std::uint16_t rows) {
    // Pixel sizes assume a cell of 8 by 16, so 80 by 24 is sent as 640 by 384.
    input.send(tab::shell_input::Resize{cols * 8u, rows * 16u, cols, rows});
  }
  void close() { input.send(tab::shell_input::Close{}); }
};

inline std::shared_ptr<ConnectionPool> make_pool(const Peer& peer) {
  return std::make_shared<ConnectionPool>(peer.services());
}

}  // namespace ssh::testing
