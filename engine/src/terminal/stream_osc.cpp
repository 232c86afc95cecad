// OSC dispatch: window titles, prompt marks, pointer shapes, palette and
// dynamic colours, and hyperlinks. No OSC is answered, so colour queries
// are dropped.
#include "simd/utf8.h"
#include "terminal/stream_mouse_shape.h"
#include "terminal/stream_terminal_handler.h"
#include "terminal/stream_warning.h"

namespace tvt {

namespace warn = stream_warning;

namespace {

// Counted in bytes, not characters.
constexpr size_t kMaxTitle = 1024;

// The result borrows the text's memory and is valid only as long as that text is.
std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Judges the lead byte alone. Zero marks a byte that cannot start a character: a continuation byte
// (0x80 to 0xBF), 0xC0 and 0xC1, which could only begin overlong forms, and everything above 0xF4.
size_t sequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Walks from lead byte to lead byte; the first bad one ends the walk. Empty text is well formed,
// so an empty title passes.
bool wellFormedUtf8(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t need = sequenceLength(bytes[i]);
    if (need == 0) return false;
    // The lead byte only announces a length. The character counts when invalidSubpartLength, given
    // the rest of the text, returns exactly that length.
    if (need > 1 && simd::invalidSubpartLength(bytes.data() + i, bytes.size() - i) != need) return false;
    i += need;
  }
  return true;
}

// The longest prefix of at most max bytes that ends on a character
// boundary of well-formed text.
size_t boundaryAtOrBefore(std::span<const uint8_t> bytes, size_t max) {
  // The loop reads bytes[max], so the text must be longer than max; changeWindowTitle calls this
  // only then. With a three-byte character at offsets 1022 to 1024 and max 1024, the cut steps
  // back over two continuation bytes to 1022 and leaves the whole character out.
  size_t cut = max;
  while (cut > 0 && (bytes[cut] & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

void StreamTerminalHandler::oscDispatch(const osc::Command& command) {
  // Runs before the tag is looked at, so commands that are then ignored trigger it too.
  settleStyle();
  using Tag = osc::CommandTag;
  switch (command.tag()) {
    case Tag::invalid:
      return log::warn(warn::kScope, "invalid OSC, should never happen");
    case Tag::change_window_title: {
      const std::span<const uint8_t> title = bytesOf(command.get<osc::ChangeWindowTitle>()->title);
      // Bad text is dropped whole and the old title stays. The test has to come before
      // changeWindowTitle, whose cut relies on continuation bytes being where UTF-8 puts them.
      if (!wellFormedUtf8(title)) {
        return log::warn(warn::kScope, "change title request: invalid utf-8, ignoring request");
      }
      return changeWindowTitle(title);
    }
    case Tag::change_window_icon:
      return log::info(warn::kScope, "OSC 1 (change icon) received and ignored icon=",
                       command.get<osc::ChangeWindowIcon>()->icon);
    case Tag::semantic_prompt:
      return semanticPrompt(*command.get<osc::SemanticPrompt>());
    case Tag::mouse_shape: {
      const std::string_view name = command.get<osc::MouseShape>()->value;
      // An unknown name leaves the current shape in place.
      if (const std::optional<uint32_t> shape = mouse_shape::fromString(name)) {
        terminal_->mouse_shape = *shape;
        return;
      }
      return log::warn(warn::kScope, "unknown cursor shape: ", name);
    }
    case Tag::color_operation:
      return colorOperation(*command.get<osc::ColorOperation>());
    case Tag::kitty_color_protocol:
      return kittyColorProtocol(*command.get<osc::KittyColorProtocol>());
    case Tag::hyperlink_start: {
      const osc::HyperlinkStart& link = *command.get<osc::HyperlinkStart>();
      return startHyperlink(link.uri, link.id);
    }
    case Tag::hyperlink_end:
      return terminal_->screen().endHyperlink();
    default:
      // Clipboard, working directory (the host reports it), notifications,
      // the ConEmu extensions, text sizing and context signals: parsed,
      // and nothing for the terminal to do.
      return;
  }
}

void StreamTerminalHandler::changeWindowTitle(std::span<const uint8_t> title) {
  if (title.size() > kMaxTitle) {
    log::warn("stream_terminal", "title length ", title.size(), " exceeds max length ", kMaxTitle, ", truncating");
    // Cut between characters: half a character would leave a title that is
    // no longer UTF-8, which readers of the title refuse.
    title = title.first(boundaryAtOrBefore(title, kMaxTitle));
  }
  // On failure the method returns here, so the host is not told of a change that did not happen.
  if (auto stored = terminal_->setTitle(title); !stored) {
    return log::warn("stream_terminal", "error setting title err=", "error.", "OutOfMemory");
  }
  // Called after the title is stored, so a host that reads it from inside the callback gets the
  // new one. The callback receives only its context, not the text.
  if (effects_.titleChanged) effects_.titleChanged(effects_.context);
}

void StreamTerminalHandler::semanticPrompt(const osc::SemanticPrompt& prompt) {
  if (auto applied = terminal_->semanticPrompt(prompt.action, prompt.options_unvalidated); !applied) {
    warn::actionFailed("semantic_prompt", errorName(applied.error()));
  }
}

void StreamTerminalHandler::startHyperlink(std::string_view uri, std::optional<std::string_view> id) {
  // Stays empty when the link has no id, which keeps a missing id distinct from one that is
  // present but has no characters.
  std::optional<std::span<const uint8_t>> id_bytes;
  if (id) id_bytes = bytesOf(*id);
  if (auto started = terminal_->screen().startHyperlink(bytesOf(uri), id_bytes); !started) {
    warn::actionFailed("start_hyperlink", errorName(started.error()));
  }
}

// Both colour protocols change palette entries through this method and resetPaletteEntry, so the
// dirty flag is raised with each change. Writing to colors directly would skip it.
void StreamTerminalHandler::setPaletteEntry(uint8_t index, color::Rgb rgb) {
  terminal_->colors.setPaletteEntry(index, rgb);
  terminal_->flags.setDirtyPalette(true);
}

void StreamTerminalHandler::resetPaletteEntry(uint8_t index) {
  terminal_->colors.resetPaletteEntry(index);
  terminal_->flags.setDirtyPalette(true);
}

// Applies the requests in order, so the last one for a target wins. Palette targets go through the
// entry methods; the others are looked up by dynamicColor, and a null from it means the request is
// skipped.
void StreamTerminalHandler::colorOperation(const osc::ColorOperation& operation) {
  using Kind = osc::ColorRequest::Kind;
  using Target = osc::ColorTarget::Kind;
  Colors& colors = terminal_->colors;
  const auto dynamicColor = [&](const osc::ColorTarget& target) -> DynamicColor* {
    if (target.kind != Target::dynamic) return nullptr;
    // These are the OSC numbers themselves: 10 for the foreground, 11 for the background, 12 for
    // the cursor.
    switch (target.number) {
      case 10: return &colors.foreground;
      case 11: return &colors.background;
      case 12: return &colors.cursor;
      default: return nullptr;
    }
  };
  for (size_t i = 0; i < operation.requests.size(); ++i) {
    const osc::ColorRequest& request = operation.requests[i];
    switch (request.kind) {
      case Kind::set:
        if (request.target.kind == Target::palette) {
          setPaletteEntry(request.target.number, request.color);
        } else if (DynamicColor* color = dynamicColor(request.target)) {
          color->current = request.color;
        }
        break;
      case Kind::reset:
        if (request.target.kind == Target::palette) {
          resetPaletteEntry(request.target.number);
        } else if (DynamicColor* color = dynamicColor(request.target)) {
          color->reset();
        }
        break;
      case Kind::reset_palette:
        // Only entries marked as changed are reset, so with none marked the dirty flag is not
        // raised. The counter is wider than the index because a uint8_t wraps from 255 to 0 and
        // could never reach a size of 256.
        for (unsigned entry = 0; entry < colors.changed_mask.size(); ++entry) {
          if (colors.changed_mask.test(entry)) resetPaletteEntry(static_cast<uint8_t>(entry));
        }
        break;
      // Skipping a query does not end the loop: sets and resets in the same command still apply.
      case Kind::query:
        break;
    }
  }
}

// Follows the same pattern as colorOperation, with kitty's keys in place of OSC numbers.
void StreamTerminalHandler::kittyColorProtocol(const osc::KittyColorProtocol& protocol) {
  using Kind = osc::KittyColorOption::Kind;
  using Special = osc::KittySpecialColor;
  Colors& colors = terminal_->colors;
  const auto dynamicColor = [&](const osc::KittyColorKey& key) -> DynamicColor* {
    if (key.kind != osc::KittyColorKey::Kind::special) return nullptr;
    switch (static_cast<Special>(key.index)) {
      case Special::foreground: return &colors.foreground;
      case Special::background: return &colors.background;
      case Special::cursor: return &colors.cursor;
      default: return nullptr;
    }
  };
  for (size_t i = 0; i < protocol.list.size(); ++i) {
    const osc::KittyColorOption& option = protocol.list[i];
    // key.index is a palette slot or a special colour depending on the kind, so the kind must be
    // settled before the index is used. Special keys other than the three in dynamicColor are
    // ignored.
    const bool palette = option.key.kind == osc::KittyColorKey::Kind::palette;
    switch (option.kind) {
      case Kind::set:
        if (palette) {
          setPaletteEntry(option.key.index, option.color);
        } else if (DynamicColor* color = dynamicColor(option.key)) {
          color->current = option.color;
        }
        break;
      case Kind::reset:
        if (palette) {
          resetPaletteEntry(option.key.index);
        } else if (DynamicColor* color = dynamicColor(option.key)) {
          color->reset();
        }
        break;
      case Kind::query:
        break;
    }
  }
}

}  // namespace tvt
