#include "sgr/apply_common.h"

namespace tvt::sgr {

namespace {

namespace flag = style_flag;

// 38 or 48 at params[at]: 5;n or 2;r;g;b after it. The parameters taken
// after params[at], or 0 when the form is not one of those.
size_t applyExtended(StyleColor& color, std::span<const uint16_t> params, size_t at) {
  const size_t rest = params.size() - at;
  if (rest >= 3 && params[at + 1] == 5) {
    color = StyleColor::index(static_cast<uint8_t>(params[at + 2]));
    return 2;
  }
  if (rest >= 5 && params[at + 1] == 2) {
    color = StyleColor::fromRgb(
        {static_cast<uint8_t>(params[at + 2]), static_cast<uint8_t>(params[at + 3]), static_cast<uint8_t>(params[at + 4])});
    return 4;
  }
  return 0;
}

bool applyFlag(Style& style, uint16_t v) {
  switch (v) {
    case 1: style.set(flag::kBold, true); return true;
    case 2: style.set(flag::kFaint, true); return true;
    case 3: style.set(flag::kItalic, true); return true;
    case 4: style.setUnderline(Underline::Single); return true;
    case 7: style.set(flag::kInverse, true); return true;
    case 22: style.set(flag::kBold | flag::kFaint, false); return true;
    case 23: style.set(flag::kItalic, false); return true;
    case 24: style.setUnderline(Underline::None); return true;
    case 27: style.set(flag::kInverse, false); return true;
    default: return false;
  }
}

}  // namespace

bool applyCommonParams(Style& style, std::span<const uint16_t> params) {
  Style out = style;
  if (params.empty()) out = Style{};
  for (size_t i = 0; i < params.size(); ++i) {
    const uint16_t v = params[i];
    if (v == 0) {
      out = Style{};
    } else if (v - 30u < 8) {
      out.fg_color = StyleColor::index(static_cast<uint8_t>(v - 30));
    } else if (v - 40u < 8) {
      out.bg_color = StyleColor::index(static_cast<uint8_t>(v - 40));
    } else if (v - 90u < 8) {
      out.fg_color = StyleColor::index(static_cast<uint8_t>(v - 82));
    } else if (v - 100u < 8) {
      out.bg_color = StyleColor::index(static_cast<uint8_t>(v - 92));
    } else if (v == 39) {
      out.fg_color = {};
    } else if (v == 49) {
      out.bg_color = {};
    } else if (v == 38 || v == 48) {
      const size_t taken = applyExtended(v == 38 ? out.fg_color : out.bg_color, params, i);
      if (taken == 0) return false;
      i += taken;
    } else if (!applyFlag(out, v)) {
      return false;
    }
  }
  style = out;
  return true;
}

}  // namespace tvt::sgr
