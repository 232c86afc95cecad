/*
 * Translates the engine's Style into the C record TvtStyle. toCStyle sends the three colours
 * through toCColor, which maps a tagged colour onto the matching C tag and union member, and then
 * spreads the style's flags over separate fields. Both functions start from a zeroed record and
 * return it by value, so the result shares nothing with the source style.
 */
#include "capi/style_convert.h"

namespace tvt::capi {

namespace {

TvtStyleColor toCColor(const StyleColor& color) {
  // Zeroing first means that a colour tagged None also carries a value of zero, not undefined
  // bytes.
  TvtStyleColor out{};
  switch (color.tag) {
    case ColorTag::None: out.tag = TVT_STYLE_COLOR_NONE; break;
    case ColorTag::Palette:
      out.tag = TVT_STYLE_COLOR_PALETTE;
      out.value.palette = color.palette;
      break;
    case ColorTag::Rgb:
      out.tag = TVT_STYLE_COLOR_RGB;
      out.value.rgb = {color.rgb.r, color.rgb.g, color.rgb.b};
      break;
  }
  return out;
}

}  // namespace

TvtStyle toCStyle(const Style& style) {
  TvtStyle out{};
  // Records how large this build's TvtStyle is, which lets a reader tell which fields the record
  // has.
  out.size = sizeof(TvtStyle);
  out.fg_color = toCColor(style.fg_color);
  out.bg_color = toCColor(style.bg_color);
  out.underline_color = toCColor(style.underline_color);
  out.bold = style.has(style_flag::kBold);
  out.italic = style.has(style_flag::kItalic);
  out.faint = style.has(style_flag::kFaint);
  out.blink = style.has(style_flag::kBlink);
  out.inverse = style.has(style_flag::kInverse);
  out.invisible = style.has(style_flag::kInvisible);
  out.strikethrough = style.has(style_flag::kStrikethrough);
  out.overline = style.has(style_flag::kOverline);
  out.underline = static_cast<int32_t>(style.underline());
  return out;
}

}  // namespace tvt::capi
