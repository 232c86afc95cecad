// Replies to the program's questions: device attributes, answerback, status
// and cursor position, mode reports, version, window size and the kitty
// keyboard flags; and the mode save and restore that answer nothing.
#include "fmt/buffer_writer.h"
#include "terminal/mode_report.h"
#include "terminal/size_report.h"
#include "terminal/stream_terminal_handler.h"
#include "terminal/stream_warning.h"

namespace tvt {

namespace {

constexpr std::string_view kScope = "stream_terminal";

std::span<const uint8_t> written(const uint8_t* buf, const fmt::BufferWriter& writer) {
  return {buf, writer.required()};
}

// Encodes into Stack bytes on the stack, or, when the reply is longer, into
// memory of the terminal's allocator; without that memory nothing is sent.
template <size_t Stack, typename Encode, typename Send>
void encodeGrowing(const Allocator& allocator, Encode&& encode, Send&& send) {
  uint8_t stack[Stack];
  fmt::BufferWriter writer(stack, sizeof(stack));
  encode(writer);
  if (!writer.overflowed()) return send(written(stack, writer));
  const size_t len = writer.required();
  auto* heap = allocator.allocArray<uint8_t>(len);
  if (!heap) return;
  fmt::BufferWriter again(heap, len);
  encode(again);
  send(written(heap, again));
  allocator.freeArray(heap, len);
}

void writeHex8(fmt::BufferWriter& writer, uint32_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) writer.writeByte(static_cast<uint8_t>(kHex[(value >> shift) & 0xF]));
}

}  // namespace

void StreamTerminalHandler::deviceAttributes(DeviceAttributesKind kind) {
  if (!effects_.deviceAttributes) return;
  const DeviceAttributesForm form = effects_.deviceAttributes(effects_.context);
  const auto encode = [&](fmt::BufferWriter& w) {
    switch (kind) {
      case DeviceAttributesKind::Primary:
        w.write("\x1b[?");
        w.writeDecimal(form.conformance_level);
        for (uint16_t feature : form.features) {
          w.writeByte(';');
          w.writeDecimal(feature);
        }
        w.writeByte('c');
        return;
      case DeviceAttributesKind::Secondary:
        w.write("\x1b[>");
        w.writeDecimal(form.device_type);
        w.writeByte(';');
        w.writeDecimal(form.firmware_version);
        w.writeByte(';');
        w.writeDecimal(form.rom_cartridge);
        w.writeByte('c');
        return;
      case DeviceAttributesKind::Tertiary:
        w.write("\x1bP!|");
        writeHex8(w, form.unit_id);
        w.write("\x1b\\");
        return;
    }
  };
  encodeGrowing<128>(terminal_->screen().allocator(), encode, [&](std::span<const uint8_t> bytes) { reply(bytes); });
}

void StreamTerminalHandler::enquiry() {
  if (!effects_.enquiry) return;
  const std::span<const uint8_t> answer = effects_.enquiry(effects_.context);
  // An answerback longer than 255 bytes is refused whole, never cut.
  if (answer.empty() || answer.size() > 255) return;
  reply(answer);
}

void StreamTerminalHandler::deviceStatusReport(uint16_t request) {
  uint8_t buf[64];
  fmt::BufferWriter w(buf, sizeof(buf));
  if (request == (996 | kStatusQuestionMark)) {
    if (!effects_.colorScheme) return;
    const std::optional<uint32_t> scheme = effects_.colorScheme(effects_.context);
    if (!scheme) return;
    w.write(*scheme == 1 ? "\x1b[?997;1n" : "\x1b[?997;2n");
  } else if (request == 6) {
    const Cursor& cursor = terminal_->screen().cursor();
    uint32_t x = cursor.x;
    uint32_t y = cursor.y;
    if (terminal_->modes.get(mode::kOrigin)) {
      x = x > terminal_->scrolling_region.left ? x - terminal_->scrolling_region.left : 0;
      y = y > terminal_->scrolling_region.top ? y - terminal_->scrolling_region.top : 0;
    }
    w.write("\x1b[");
    w.writeDecimal(y + 1);
    w.writeByte(';');
    w.writeDecimal(x + 1);
    w.writeByte('R');
  } else {
    w.write("\x1b[0n");
  }
  reply(written(buf, w));
}

void StreamTerminalHandler::requestMode(ModeTag tag) {
  const bool ansi = (tag & kModeAnsiBit) != 0;
  const auto number = static_cast<uint16_t>(tag & ~kModeAnsiBit);
  requestModeFlag(number, ansi);
}

void StreamTerminalHandler::requestModeFlag(uint16_t number, bool ansi) {
  const std::optional<ModeTag> tag = modes::fromInt(number, ansi);
  const uint8_t state = !tag ? 0 : terminal_->modes.get(*tag) ? 1 : 2;
  reportMode(number, ansi, state);
}

void StreamTerminalHandler::reportMode(uint16_t number, bool ansi, uint8_t state) {
  uint8_t buf[13];
  fmt::BufferWriter w(buf, sizeof(buf));
  if (number < kModeAnsiBit) {
    const auto tag = static_cast<ModeTag>(number | (ansi ? kModeAnsiBit : 0));
    if (!ModeReport::encode(tag, state, w)) {
      return log::warn(kScope, "error encoding mode report err=", "error.", "OutOfSpace");
    }
  } else {
    // Beyond what a tag holds: the number the program asked about is the
    // one it must read back.
    w.write(ansi ? "\x1b[" : "\x1b[?");
    w.writeDecimal(number);
    w.writeByte(';');
    w.writeDecimal(state);
    w.write("$y");
  }
  reply(written(buf, w));
}

void StreamTerminalHandler::xtversion() {
  static constexpr std::string_view kBuiltinName = "libtvt";
  std::span<const uint8_t> name = effects_.xtversion ? effects_.xtversion(effects_.context) : std::span<const uint8_t>{};
  if (name.empty()) name = {reinterpret_cast<const uint8_t*>(kBuiltinName.data()), kBuiltinName.size()};
  // 288 bytes with room for a terminating NUL: names up to 281 bytes.
  uint8_t buf[287];
  fmt::BufferWriter w(buf, sizeof(buf));
  w.write("\x1bP>|");
  w.write({reinterpret_cast<const char*>(name.data()), name.size()});
  w.write("\x1b\\");
  if (w.overflowed()) return;
  reply(written(buf, w));
}

void StreamTerminalHandler::saveMode(ModeTag tag) { terminal_->modes_saved.set(tag, terminal_->modes.get(tag)); }

// The mode's side effects run even when the value is unchanged, as if the
// program had set or reset it.
void StreamTerminalHandler::restoreMode(ModeTag tag) {
  const bool value = terminal_->modes_saved.get(tag);
  terminal_->modes.set(tag, value);
  if (auto applied = terminal_->setMode(tag, value); !applied) {
    stream_warning::actionFailed("restore_mode", errorName(applied.error()));
  }
}

void StreamTerminalHandler::saveCursorOrMargins() {
  Terminal& t = *terminal_;
  if (!t.modes.get(mode::kLeftRightMargin)) return t.saveCursor();
  if (t.cols < 2) return;
  t.scrolling_region.left = 0;
  t.scrolling_region.right = static_cast<uint16_t>(t.cols - 1);
  t.setCursorPos(1, 1);
}

void StreamTerminalHandler::windowOps(WindowOpsRequest request) {
  if (request == WindowOpsRequest::Title) {
    // Any output can set the title, so echoing it back would let a remote
    // host or a displayed file type into the shell's input. The reply keeps
    // its form and carries no title.
    static constexpr std::string_view kEmptyTitle = "\x1b]l\x1b\\";
    return reply({reinterpret_cast<const uint8_t*>(kEmptyTitle.data()), kEmptyTitle.size()});
  }
  if (!effects_.size) return;
  const std::optional<TvtSizeReportSize> size = effects_.size(effects_.context);
  if (!size) return;
  const auto style = static_cast<SizeReport::Style>(static_cast<uint8_t>(request) + 1);
  uint8_t buf[256];
  fmt::BufferWriter w(buf, sizeof(buf));
  if (!SizeReport::encode(style, *size, w)) {
    return log::warn(kScope, "error encoding size report err=", "error.", "OutOfSpace");
  }
  reply(written(buf, w));
}

void StreamTerminalHandler::queryKittyKeyboard() {
  uint8_t buf[32];
  fmt::BufferWriter w(buf, sizeof(buf));
  w.write("\x1b[?");
  w.writeDecimal(terminal_->screen().kitty_keyboard.current());
  w.writeByte('u');
  reply(written(buf, w));
}

}  // namespace tvt
