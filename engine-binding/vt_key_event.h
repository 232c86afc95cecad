#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "tvt/tvt.h"
#include "vt_result.h"

namespace vt {

enum class KeyAction : std::int32_t { Release = 0, Press = 1, Repeat = 2 };

// Owns one key event (tvt_key_event_*) and its own copy of the event text,
// which the engine only borrows.
class VtKeyEvent {
 public:
  static VtResult<VtKeyEvent> create();

  void set_action(KeyAction action);
  void set_key(TvtKey key);
  void set_mods(TvtMods mods);
  void set_consumed_mods(TvtMods mods);
  void set_unshifted_codepoint(std::uint32_t codepoint);
  // Copies the text (none clears it). Running out of memory for the copy
  // stops the process.
  void set_utf8(std::optional<std::string_view> text) noexcept;

  const TvtKeyEvent* handle() const { return event_.get(); }

 private:
  struct Free {
    void operator()(TvtKeyEvent* event) const noexcept { tvt_key_event_free(event); }
  };
  explicit VtKeyEvent(TvtKeyEvent* event) : event_(event) {}

  // Declared first so the event, which points into it, goes first.
  std::unique_ptr<char[]> text_;
  std::unique_ptr<TvtKeyEvent, Free> event_;
};

}  // namespace vt
