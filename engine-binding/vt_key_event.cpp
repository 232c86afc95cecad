/*
 * Builds the key event that the key encoder reads, passing each setter straight to the engine.
 * Text is the exception, as the engine keeps a pointer to it and the wrapper must hold the bytes.
 */
#include "vt_key_event.h"

#include <cstring>

namespace vt {

VtResult<VtKeyEvent> VtKeyEvent::create() {
  TvtKeyEvent* event = nullptr;
  if (const TvtResult code = tvt_key_event_new(nullptr, &event); code != TVT_SUCCESS) return error_from(code);
  return VtKeyEvent(event);
}

void VtKeyEvent::set_action(KeyAction action) {
  tvt_key_event_set_action(event_.get(), static_cast<TvtKeyAction>(action));
}

void VtKeyEvent::set_key(TvtKey key) { tvt_key_event_set_key(event_.get(), key); }

void VtKeyEvent::set_mods(TvtMods mods) { tvt_key_event_set_mods(event_.get(), mods); }

void VtKeyEvent::set_consumed_mods(TvtMods mods) { tvt_key_event_set_consumed_mods(event_.get(), mods); }

void VtKeyEvent::set_unshifted_codepoint(std::uint32_t codepoint) {
  tvt_key_event_set_unshifted_codepoint(event_.get(), codepoint);
}

// The copy lives on the heap, so its address survives moving the event.
void VtKeyEvent::set_utf8(std::optional<std::string_view> text) noexcept {
  std::unique_ptr<char[]> copy;
  // Empty text counts as none: the engine then gets a null pointer and length 0.
  if (text && !text->empty()) {
    copy = std::make_unique<char[]>(text->size());
    std::memcpy(copy.get(), text->data(), text->size());
  }
  // The engine must get the new pointer before text_ is replaced, because that assignment frees
  // the old copy, which the event would otherwise still point at.
  tvt_key_event_set_utf8(event_.get(), copy.get(), copy ? text->size() : 0);
  text_ = std::move(copy);
}

}  // namespace vt
