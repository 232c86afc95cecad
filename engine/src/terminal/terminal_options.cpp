// tvt_terminal_set: callbacks, user data, texts, colours, kitty image
// permissions and the APC limit.
#include "kitty/image_storage.h"
#include "terminal/terminal_handle.h"

namespace tvt {

namespace {

// A null value, a zero length and a null text pointer all give an empty span, so TITLE and PWD
// treat each of them as empty text. The span borrows the host's bytes; nothing is copied here.
std::span<const uint8_t> stringValue(const void* value) {
  if (!value) return {};
  const auto* s = static_cast<const TvtString*>(value);
  if (s->len == 0 || !s->ptr) return {};
  return {s->ptr, static_cast<size_t>(s->len)};
}

// Null becomes nullopt, which set stores as the default colour itself: passing null removes the
// default.
std::optional<color::Rgb> rgbValue(const void* value) {
  if (!value) return std::nullopt;
  const auto* c = static_cast<const TvtColorRgb*>(value);
  return color::Rgb{c->r, c->g, c->b};
}

// Null stays distinct from zero here, and the callers choose its meaning: setImageLimit turns it
// into 0, the APC limit passes it on as nullopt.
std::optional<uint64_t> u64Value(const void* value) {
  if (!value) return std::nullopt;
  return *static_cast<const uint64_t*>(value);
}

template <typename Fn>
Fn callbackValue(const void* value) {
  // Keys 1-8 hand the function pointer itself through the untyped value.
  return reinterpret_cast<Fn>(const_cast<void*>(value));
}

}  // namespace

// A null value leaves a null function pointer in the slot, which unregisters the callback.
void TerminalHandle::setCallback(TvtTerminalOption option, const void* value) {
  HostCallbacks& c = callbacks_;
  switch (option) {
    case TVT_TERMINAL_OPT_WRITE_PTY: c.write_pty = callbackValue<TvtTerminalWritePtyFn>(value); return;
    case TVT_TERMINAL_OPT_BELL: c.bell = callbackValue<TvtTerminalBellFn>(value); return;
    case TVT_TERMINAL_OPT_ENQUIRY: c.enquiry = callbackValue<TvtTerminalEnquiryFn>(value); return;
    case TVT_TERMINAL_OPT_XTVERSION: c.xtversion = callbackValue<TvtTerminalXtversionFn>(value); return;
    case TVT_TERMINAL_OPT_TITLE_CHANGED:
      c.title_changed = callbackValue<TvtTerminalTitleChangedFn>(value);
      return;
    case TVT_TERMINAL_OPT_SIZE: c.size = callbackValue<TvtTerminalSizeFn>(value); return;
    case TVT_TERMINAL_OPT_COLOR_SCHEME: c.color_scheme = callbackValue<TvtTerminalColorSchemeFn>(value); return;
    case TVT_TERMINAL_OPT_DEVICE_ATTRIBUTES:
      c.device_attributes = callbackValue<TvtTerminalDeviceAttributesFn>(value);
      return;
    // Not reached from set, which forwards only the eight options handled above.
    default: return;
  }
}

// What value points to depends on the option: for user data and callbacks it is the stored pointer
// itself, for the others the address of typed data. The casts are unchecked, so the caller must
// pass the type that belongs to the option.
Expected<void, TerminalSetError> TerminalHandle::set(TvtTerminalOption option, const void* value) {
  Terminal& t = terminal();
  switch (option) {
    case TVT_TERMINAL_OPT_USERDATA:
      user_data_ = const_cast<void*>(value);
      return {};
    case TVT_TERMINAL_OPT_WRITE_PTY:
    case TVT_TERMINAL_OPT_BELL:
    case TVT_TERMINAL_OPT_ENQUIRY:
    case TVT_TERMINAL_OPT_XTVERSION:
    case TVT_TERMINAL_OPT_TITLE_CHANGED:
    case TVT_TERMINAL_OPT_SIZE:
    case TVT_TERMINAL_OPT_COLOR_SCHEME:
    case TVT_TERMINAL_OPT_DEVICE_ATTRIBUTES:
      setCallback(option, value);
      return {};
    case TVT_TERMINAL_OPT_TITLE:
      if (!t.setTitle(stringValue(value))) return fail(TerminalSetError::OutOfMemory);
      return {};
    case TVT_TERMINAL_OPT_PWD:
      if (!t.pwd.assign(stringValue(value))) return fail(TerminalSetError::OutOfMemory);
      return {};
    case TVT_TERMINAL_OPT_COLOR_FOREGROUND:
      // Only the default is replaced. The dirty flag goes with every colour option, since no cell
      // is touched that would show the change.
      t.colors.foreground.default_value = rgbValue(value);
      t.flags.setDirtyPalette(true);
      return {};
    case TVT_TERMINAL_OPT_COLOR_BACKGROUND:
      t.colors.background.default_value = rgbValue(value);
      t.flags.setDirtyPalette(true);
      return {};
    case TVT_TERMINAL_OPT_COLOR_CURSOR:
      t.colors.cursor.default_value = rgbValue(value);
      t.flags.setDirtyPalette(true);
      return {};
    case TVT_TERMINAL_OPT_COLOR_PALETTE:
      setPalette(value);
      return {};
    case TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT:
      return setImageLimit(value);
    case TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_FILE:
      setImageMedium(kitty::media::kFile, value);
      return {};
    case TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_TEMP_FILE:
      setImageMedium(kitty::media::kTemporaryFile, value);
      return {};
    case TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_SHARED_MEM:
      setImageMedium(kitty::media::kSharedMemory, value);
      return {};
    // Both keys set the same limit.
    case TVT_TERMINAL_OPT_APC_MAX_BYTES:
    case TVT_TERMINAL_OPT_APC_MAX_BYTES_2:
      handler_.setApcMaxBytes(u64Value(value));
      return {};
  }
  // The switch has no default case, so an option value outside the list ends up here with nothing
  // changed.
  return fail(TerminalSetError::InvalidValue);
}

// Entries a program changed keep their value; the rest follow the new
// defaults.
void TerminalHandle::setPalette(const void* value) {
  Colors& colors = terminal().colors;
  if (value) {
    // No length comes with the array: the host must supply one entry for each slot of
    // default_palette.
    const auto* entries = static_cast<const TvtColorRgb*>(value);
    for (size_t i = 0; i < colors.default_palette.size(); ++i) {
      colors.default_palette[i] = {entries[i].r, entries[i].g, entries[i].b};
    }
  } else {
    // Null brings back the built-in palette rather than leaving the current one.
    colors.default_palette = kBuiltinPalette;
  }
  // If a program changed entry 1, palette[1] stays as it is while default_palette[1] still takes
  // the new value.
  for (size_t i = 0; i < colors.palette.size(); ++i) {
    if (!colors.changed_mask.test(i)) colors.palette[i] = colors.default_palette[i];
  }
  terminal().flags.setDirtyPalette(true);
}

Expected<void, TerminalSetError> TerminalHandle::setImageLimit(const void* value) {
  // Null means a limit of 0, not a built-in default.
  const uint64_t limit = u64Value(value).value_or(0);
  bool failed = false;
  terminal().screens.forEach([&](Screen& screen) {
    // After the first failure the remaining screens are skipped, and those before it keep the new
    // limit.
    if (!failed && !screen.images().setLimit(screen.pages(), limit)) failed = true;
  });
  if (failed) return fail(TerminalSetError::OutOfMemory);
  return {};
}

void TerminalHandle::setImageMedium(uint8_t medium_bit, const void* value) {
  // Null leaves the permissions alone, unlike the options where it clears the setting.
  if (!value) return;
  // The value is read as a byte and only its lowest bit counts: 1 and 3 allow the medium, 0 and 2
  // refuse it.
  const bool allowed = (*static_cast<const uint8_t*>(value) & 1) != 0;
  terminal().screens.forEach([&](Screen& screen) {
    uint8_t& media = screen.images().media;
    // Only the one bit changes. With media 0b101 and medium_bit 0b100, refusing gives 0b001 and
    // allowing leaves 0b101.
    media = static_cast<uint8_t>(allowed ? (media | medium_bit) : (media & ~medium_bit));
  });
}

}  // namespace tvt
