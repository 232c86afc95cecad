/*
 * Walks a list of SGR parameters and turns it into attributes, one for each call of next(). A call
 * takes the parameter at idx_, steps past it, and passes its index to decode(), or to
 * skippedGroup() when colons follow a code that takes none. Helpers that consume more parameters
 * set idx_ themselves; one that returns unknownHere() without doing so leaves the following
 * parameters to be read as attributes of their own. The separator marks tell colon forms from
 * semicolon forms.
 */
#include "sgr/parser.h"

#include <algorithm>

namespace tvt::sgr {

namespace {

Rgb rgbOf(uint16_t r, uint16_t g, uint16_t b) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

}  // namespace

std::optional<Attribute> Parser::next() {
  if (idx_ >= params_.size()) {
    // idx_ can still be 0 here only for an empty list; moving it to 1 makes the next call return
    // nothing instead of a second Unset.
    if (idx_ != 0) return std::nullopt;
    idx_ = 1;
    return Attribute::plain(AttributeTag::Unset);
  }
  const size_t at = idx_++;
  const uint16_t v = params_[at];
  const bool extended = v == 4 || v == 38 || v == 48 || v == 58;
  if (colonAfter(at) && !extended) return skippedGroup(at);
  return decode(at, v);
}

size_t Parser::endOfColonRun(size_t from) const {
  size_t i = from;
  while (i < params_.size() && colonAfter(i)) ++i;
  // The clamp matters when the last parameter itself carries a colon mark, or when from is already
  // size(): i + 1 would then lie past the end.
  return std::min(i + 1, params_.size());
}

Attribute Parser::unknownHere(size_t at) const { return Attribute::unknownOf(params_, tail(at)); }

// A colon group we do not understand is dropped whole, so its sub-parameters
// are not misread as attributes of their own.
Attribute Parser::skippedGroup(size_t at) {
  const size_t end = endOfColonRun(at + 1);
  idx_ = end;
  return Attribute::unknownOf(params_, params_.subspan(at, end - at));
}

Attribute Parser::underlineWithColon(size_t at) {
  if (rest(at) < 2) return unknownHere(at);
  if (colonAfter(at + 1)) {
    idx_ = endOfColonRun(at + 1);
    return unknownHere(at);
  }
  const uint16_t style = params_[at + 1];
  idx_ = at + 2;
  return Attribute::withUnderline(style <= 5 ? static_cast<Underline>(style) : Underline::Single);
}

Attribute Parser::extendedColor(size_t at, AttributeTag rgb_tag, AttributeTag palette_tag) {
  if (rest(at) <= 1) return unknownHere(at);
  switch (params_[at + 1]) {
    case 5:
      if (rest(at) == 2) return unknownHere(at);
      idx_ = at + 3;
      return Attribute::withPalette(palette_tag, static_cast<uint8_t>(params_[at + 2]));
    case 2:
      return directColor(at, rgb_tag);
    default:
      return unknownHere(at);
  }
}

// 38;2;r;g;b and 38:2:r:g:b, or 38:2:s:r:g:b with a colour-space id s we ignore.
Attribute Parser::directColor(size_t at, AttributeTag rgb_tag) {
  if (rest(at) < 5) return unknownHere(at);
  if (!colonAfter(at)) {
    idx_ = at + 5;
    return Attribute::withRgb(rgb_tag, rgbOf(params_[at + 2], params_[at + 3], params_[at + 4]));
  }
  // Counts the colons after the mode parameter: 38:2:r:g:b gives 3, and 38:2:s:r:g:b gives 4,
  // which moves the components one place on. The bound on i + 1 leaves out a mark on the last
  // parameter, so a count of 4 proves that params_[at + 5] exists.
  size_t colons = 0;
  for (size_t i = at + 1; i + 1 < params_.size() && colonAfter(i); ++i) ++colons;
  if (colons == 3) {
    idx_ = at + 5;
    return Attribute::withRgb(rgb_tag, rgbOf(params_[at + 2], params_[at + 3], params_[at + 4]));
  }
  if (colons == 4) {
    idx_ = at + 6;
    return Attribute::withRgb(rgb_tag, rgbOf(params_[at + 3], params_[at + 4], params_[at + 5]));
  }
  idx_ = endOfColonRun(at + 1);
  return unknownHere(at);
}

Attribute Parser::decode(size_t at, uint16_t v) {
  using T = AttributeTag;
  switch (v) {
    case 0: return Attribute::plain(T::Unset);
    case 1: return Attribute::plain(T::Bold);
    case 2: return Attribute::plain(T::Faint);
    case 3: return Attribute::plain(T::Italic);
    case 4:
      // 4:3 selects underline style 3 as one attribute, while 4;3 gives a single underline and
      // then, on the next call, Italic.
      if (colonAfter(at)) return underlineWithColon(at);
      return Attribute::withUnderline(Underline::Single);
    case 5:
    case 6: return Attribute::plain(T::Blink);
    case 7: return Attribute::plain(T::Inverse);
    case 8: return Attribute::plain(T::Invisible);
    case 9: return Attribute::plain(T::Strikethrough);
    case 21: return Attribute::withUnderline(Underline::Double);
    case 22: return Attribute::plain(T::ResetBold);
    case 23: return Attribute::plain(T::ResetItalic);
    case 24: return Attribute::withUnderline(Underline::None);
    case 25: return Attribute::plain(T::ResetBlink);
    case 27: return Attribute::plain(T::ResetInverse);
    case 28: return Attribute::plain(T::ResetInvisible);
    case 29: return Attribute::plain(T::ResetStrikethrough);
    case 38: return extendedColor(at, T::DirectColorFg, T::Fg256);
    case 39: return Attribute::plain(T::ResetFg);
    case 48: return extendedColor(at, T::DirectColorBg, T::Bg256);
    case 49: return Attribute::plain(T::ResetBg);
    case 53: return Attribute::plain(T::Overline);
    case 55: return Attribute::plain(T::ResetOverline);
    case 58: return extendedColor(at, T::UnderlineColor, T::UnderlineColor256);
    case 59: return Attribute::plain(T::ResetUnderlineColor);
    default: break;
  }
  if (v >= 30 && v <= 37) return Attribute::withPalette(T::Fg8, static_cast<uint8_t>(v - 30));
  if (v >= 40 && v <= 47) return Attribute::withPalette(T::Bg8, static_cast<uint8_t>(v - 40));
  // Bright colours take the palette indexes after the first eight: 90 gives 8 and 97 gives 15, and
  // the backgrounds 100 to 107 map to the same range.
  if (v >= 90 && v <= 97) return Attribute::withPalette(T::BrightFg8, static_cast<uint8_t>(v - 82));
  if (v >= 100 && v <= 107) return Attribute::withPalette(T::BrightBg8, static_cast<uint8_t>(v - 92));
  return unknownHere(at);
}

}  // namespace tvt::sgr
