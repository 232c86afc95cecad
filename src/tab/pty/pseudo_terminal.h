#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "lib/result.h"
#include "tab/pty/hangup_signal.h"
#include "tab/pty/unique_fd.h"

namespace tab::pty {

struct WindowSize {
  std::uint16_t rows = 0;
  std::uint16_t cols = 0;
  std::uint16_t pixel_width = 0;
  std::uint16_t pixel_height = 0;
};

// Reads the program's output from the master side; waits in poll, so the
// tab's hang-up signal can stop it even while a left-over process keeps the
// slave side open.
class PtyReader {
 public:
  PtyReader(UniqueFd fd, std::shared_ptr<HangupSignal> hangup) : fd_(std::move(fd)), hangup_(std::move(hangup)) {}
  // Bytes read; 0 at end of file, on an error or after the hang-up.
  std::size_t read(std::span<std::uint8_t> buffer);

 private:
  UniqueFd fd_;
  std::shared_ptr<HangupSignal> hangup_;
};

// Writes input to the program; waits in poll for room, so a program that
// never reads cannot hold the writer past the tab's hang-up.
class PtyWriter {
 public:
  PtyWriter(UniqueFd fd, std::shared_ptr<HangupSignal> hangup) : fd_(std::move(fd)), hangup_(std::move(hangup)) {}
  // False when the bytes could not all be written.
  bool write_all(std::span<const std::uint8_t> bytes);

 private:
  UniqueFd fd_;
  std::shared_ptr<HangupSignal> hangup_;
};

// The master side of a pseudo-terminal. Dropping it raises the hang-up
// signal that its reader and writer watch.
class PtyMaster {
 public:
  PtyMaster(UniqueFd fd, std::shared_ptr<HangupSignal> hangup) : fd_(std::move(fd)), hangup_(std::move(hangup)) {}
  PtyMaster(PtyMaster&&) = default;
  PtyMaster& operator=(PtyMaster&&) = default;
  ~PtyMaster();

  lib::Result<void> resize(WindowSize size) const;
  // The foreground process group of the terminal, when it has one.
  std::optional<pid_t> foreground_process_group() const;
  lib::Result<PtyReader> clone_reader() const;
  lib::Result<PtyWriter> take_writer() const;

 private:
  UniqueFd fd_;
  std::shared_ptr<HangupSignal> hangup_;
};

struct PtyPair {
  PtyMaster master;
  UniqueFd slave;
};

// Opens a new pseudo-terminal pair of the given size.
lib::Result<PtyPair> open_pty(WindowSize size);

}  // namespace tab::pty
