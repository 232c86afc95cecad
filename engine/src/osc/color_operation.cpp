// xterm colour operations: OSC 4 and 5 (index;colour pairs), 10..19 (colour texts for
// consecutive dynamic colours), 104 (palette resets) and 110..119 (one
// dynamic colour reset). Malformed input ends or skips; it never rejects.
#include "color/parse_color.h"
#include "osc/build_input.h"
#include "osc/number.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

constexpr std::string_view kScope = "osc_color";
constexpr uint64_t kMaxIndex = 511;  // read as a 9-bit number
constexpr uint64_t kFirstSpecial = 256;
constexpr uint64_t kLastSpecial = 260;
constexpr uint8_t kLastDynamic = 19;

// The ";"-separated pieces of a payload, empty pieces skipped.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next() {
    while (!rest_.empty()) {
      const size_t end = rest_.find(';');
      const std::string_view token = rest_.substr(0, end);
      rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
      if (!token.empty()) return token;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

// The n-th state of a run of consecutive states maps to the n-th value of
// a run of consecutive enumerators or numbers.
template <typename T>
T shifted(State state, State first_state, T first) {
  return static_cast<T>(static_cast<int>(first) + static_cast<int>(state) -
                        static_cast<int>(first_state));
}

ColorOperationSource sourceOf(State state) {
  if (state == State::n4) return ColorOperationSource::osc_4;
  if (state == State::n5) return ColorOperationSource::osc_5;
  if (state == State::n104) return ColorOperationSource::osc_104;
  if (state >= State::n10 && state <= State::n19) {
    return shifted(state, State::n10, ColorOperationSource::osc_10);
  }
  return shifted(state, State::n110, ColorOperationSource::osc_110);
}

// An OSC 4 / 104 index: palette 0..255 or special colours 256..260.
std::optional<ColorTarget> paletteOrSpecial(std::string_view token) {
  const auto index = parseSigned(token, kMaxIndex);
  if (!index) return std::nullopt;
  if (*index < kFirstSpecial) {
    return ColorTarget{ColorTarget::Kind::palette, static_cast<uint8_t>(*index)};
  }
  if (*index <= kLastSpecial) {
    return ColorTarget{ColorTarget::Kind::special, static_cast<uint8_t>(*index - kFirstSpecial)};
  }
  return std::nullopt;
}

std::optional<ColorTarget> special(std::string_view token) {
  const auto index = parseSigned(token, kMaxIndex);
  if (!index || *index > kLastSpecial - kFirstSpecial) return std::nullopt;
  return ColorTarget{ColorTarget::Kind::special, static_cast<uint8_t>(*index)};
}

// Appends one request per parsed item; false only when memory runs out.
class RequestSink {
 public:
  RequestSink(ColorRequestList& list, const Allocator* allocator)
      : list_(list), allocator_(allocator) {}
  bool add(ColorRequest::Kind kind, ColorTarget target, color::Rgb rgb = {}) {
    return list_.append(allocator_, ColorRequest{kind, target, rgb});
  }
  size_t count() const { return list_.size(); }

 private:
  ColorRequestList& list_;
  const Allocator* allocator_;
};

// "?" queries the target, anything else must be a colour to set. nullopt
// ends the list (bad colour); false is out of memory.
std::optional<bool> querySet(RequestSink& sink, ColorTarget target, std::string_view color_text) {
  if (color_text == "?") return sink.add(ColorRequest::Kind::query, target);
  const auto rgb = color::parseSpec(color_text);
  if (!rgb) return std::nullopt;
  return sink.add(ColorRequest::Kind::set, target, *rgb);
}

template <typename TargetOf>
bool indexedPairs(RequestSink& sink, std::string_view payload, TargetOf targetOf) {
  Tokens tokens(payload);
  while (true) {
    const auto index = tokens.next();
    if (!index) return true;
    const auto target = targetOf(*index);
    if (!target) return true;
    const auto color_text = tokens.next();
    if (!color_text) return true;
    const auto added = querySet(sink, *target, *color_text);
    if (!added) return true;
    if (!*added) return false;
  }
}

bool dynamicColors(RequestSink& sink, std::string_view payload, uint8_t first) {
  Tokens tokens(payload);
  for (uint8_t n = first; n <= kLastDynamic; ++n) {
    const auto color_text = tokens.next();
    if (!color_text) return true;
    const auto added = querySet(sink, ColorTarget{ColorTarget::Kind::dynamic, n}, *color_text);
    if (!added) return true;
    if (!*added) return false;
  }
  return true;
}

bool paletteResets(RequestSink& sink, std::string_view payload) {
  Tokens tokens(payload);
  while (const auto token = tokens.next()) {
    const auto target = paletteOrSpecial(*token);
    if (target && !sink.add(ColorRequest::Kind::reset, *target)) return false;
  }
  if (sink.count() == 0) return sink.add(ColorRequest::Kind::reset_palette, ColorTarget{});
  return true;
}

bool dynamicReset(RequestSink& sink, std::string_view payload, uint8_t number) {
  if (Tokens(payload).next()) return true;
  return sink.add(ColorRequest::Kind::reset, ColorTarget{ColorTarget::Kind::dynamic, number});
}

bool collect(RequestSink& sink, State state, std::string_view payload) {
  if (state == State::n4) return indexedPairs(sink, payload, paletteOrSpecial);
  if (state == State::n5) return indexedPairs(sink, payload, special);
  if (state == State::n104) return paletteResets(sink, payload);
  if (state >= State::n10 && state <= State::n19) {
    return dynamicColors(sink, payload, shifted<uint8_t>(state, State::n10, 10));
  }
  return dynamicReset(sink, payload, shifted<uint8_t>(state, State::n110, 10));
}

}  // namespace

Built buildColorOperation(BuildInput& in) {
  auto& op = in.command.payload.emplace<ColorOperation>(
      ColorOperation{sourceOf(in.state), {}, in.terminator});
  RequestSink sink(op.requests, in.allocator);
  if (!collect(sink, in.state, in.bytes())) {
    op.requests.free(in.allocator);
    log::info(kScope, "failed to parse OSC ", stateName(in.state), " color request err=",
              "error.", "OutOfMemory", " data=", in.bytes());
  }
  return Built::command;
}

}  // namespace tvt::osc
