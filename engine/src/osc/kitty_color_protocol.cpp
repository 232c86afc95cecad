// OSC 21: kitty's colour protocol, "key=value" pieces separated by ";". A bad
// piece is logged and dropped; only too many pieces reject the command.
#include <array>

#include "color/parse_color.h"
#include "osc/build_input.h"
#include "osc/number.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

constexpr std::string_view kScope = "osc_kitty_color";

// Listed in KittySpecialColor order, because keyOf() stores the position as the enum value.
constexpr std::array<std::string_view, 8> kSpecialNames = {
    "foreground", "background", "selection_foreground", "selection_background",
    "cursor", "cursor_text", "visual_bell", "second_transparent_background",
};

std::optional<KittyColorKey> keyOf(std::string_view key) {
  for (size_t i = 0; i < kSpecialNames.size(); ++i) {
    if (key == kSpecialNames[i]) {
      return KittyColorKey{KittyColorKey::Kind::special, static_cast<uint8_t>(i)};
    }
  }
  // Other keys must be a palette index from 0 to 255: "12" is accepted, "256" and "Cursor" are
  // not.
  const auto index = parseUnsigned(key, UINT8_MAX);
  if (!index) return std::nullopt;
  return KittyColorKey{KittyColorKey::Kind::palette, static_cast<uint8_t>(*index)};
}

std::string_view trimSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // For " ab " first is 1 and the last non-space is 2, so 2 - 1 + 1 = 2 characters are kept. Tabs
  // are not trimmed.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An empty or all-space value means reset, "?" a query, and anything else must parse as a colour.
// Nullopt tells addPiece() to drop the piece.
std::optional<KittyColorOption> optionOf(KittyColorKey key, std::string_view raw_value) {
  const std::string_view value = trimSpaces(raw_value);
  if (value.empty()) return KittyColorOption{key, KittyColorOption::Kind::reset, {}};
  if (value == "?") return KittyColorOption{key, KittyColorOption::Kind::query, {}};
  const auto rgb = color::parseSpec(value);
  if (!rgb) {
    log::warn(kScope, "invalid color format in kitty color protocol: ", value);
    return std::nullopt;
  }
  return KittyColorOption{key, KittyColorOption::Kind::set, *rgb};
}

void logAppendOptionFailed() {
  log::warn(kScope, "unable to append kitty color protocol option: ", "error.", "OutOfMemory");
}

void addPiece(KittyColorList& list, const Allocator* allocator, std::string_view piece) {
  // "cursor" and "cursor=" both give an empty value and so reset the colour; "=red" has no key and
  // is dropped.
  const size_t eq = piece.find('=');
  const std::string_view key_text = piece.substr(0, eq);
  const std::string_view value =
      eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
  if (key_text.empty()) {
    log::warn(kScope, "zero length key in kitty color protocol");
    return;
  }
  const auto key = keyOf(key_text);
  if (!key) {
    log::warn(kScope, "unknown key in kitty color protocol: ", key_text);
    return;
  }
  const auto option = optionOf(*key, value);
  if (!option) return;
  if (!list.append(allocator, *option)) logAppendOptionFailed();
}

}  // namespace

Built buildKittyColorProtocol(BuildInput& in) {
  if (!in.has_payload) return Built::rejected;
  // The list is built inside in.command, so when the loop rejects midway Parser::clearCommand()
  // still finds and frees what was allocated.
  auto& command = in.command.payload.emplace<KittyColorProtocol>(
      KittyColorProtocol{{}, in.terminator});
  std::string_view rest = in.bytes();
  while (true) {
    // Counts stored options, not pieces, since dropped ones do not enter the list. Exactly 526
    // options pass, as the last piece returns below; one further ";" rejects, even with nothing
    // after it.
    if (command.list.size() == KittyColorList::kMaxOptions) {
      log::warn(kScope, "exceeded limit for number of keys in kitty color protocol, ignoring");
      return Built::rejected;
    }
    const size_t end = rest.find(';');
    addPiece(command.list, in.allocator, rest.substr(0, end));
    if (end == std::string_view::npos) return Built::command;
    rest = rest.substr(end + 1);
  }
}

}  // namespace tvt::osc
