#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/result.h"
#include "tab/event_emitter.h"

namespace ssh {

// Where one transfer's "sftp:transfer_progress" events go: the window, the
// consumer id they carry (for a relay, the destination's) and the page's
// transfer id.
struct TransferReport {
  std::shared_ptr<tab::EventEmitter> emitter;
  std::string window_label;
  std::uint64_t tab_id = 0;
  std::uint64_t transfer_id = 0;

  // A progress event; a failed emission is ignored.
  void progress(std::uint64_t transferred, std::optional<std::uint64_t> total) const;
  // The final event of `outcome` (count and no error, or 0 and its text);
  // `outcome` is handed back unchanged.
  lib::Result<std::uint64_t> done(std::optional<std::uint64_t> total, lib::Result<std::uint64_t> outcome) const;

 private:
  void emit(std::uint64_t transferred, std::optional<std::uint64_t> total, bool done,
            std::optional<std::string> error) const;
};

}  // namespace ssh
