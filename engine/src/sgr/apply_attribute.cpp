/*
 * Carries one decoded attribute over into a style. The full reset, the bold reset and underlining
 * are settled first, then changes of a single flag through a lookup, and whatever remains goes to
 * the colour step. A tag that none of these handles leaves the style as it was.
 */
#include "sgr/apply_attribute.h"

namespace tvt::sgr {

namespace {

namespace flag = style_flag;

// The flag an attribute sets or clears, with the value it gets; 0 when the
// attribute is not a plain flag change.
struct FlagChange {
  uint16_t flag;
  bool on;
};

FlagChange flagChangeOf(AttributeTag tag) {
  using T = AttributeTag;
  switch (tag) {
    case T::Bold: return {flag::kBold, true};
    case T::Italic: return {flag::kItalic, true};
    case T::ResetItalic: return {flag::kItalic, false};
    case T::Faint: return {flag::kFaint, true};
    case T::Overline: return {flag::kOverline, true};
    case T::ResetOverline: return {flag::kOverline, false};
    case T::Blink: return {flag::kBlink, true};
    case T::ResetBlink: return {flag::kBlink, false};
    case T::Inverse: return {flag::kInverse, true};
    case T::ResetInverse: return {flag::kInverse, false};
    case T::Invisible: return {flag::kInvisible, true};
    case T::ResetInvisible: return {flag::kInvisible, false};
    case T::Strikethrough: return {flag::kStrikethrough, true};
    case T::ResetStrikethrough: return {flag::kStrikethrough, false};
    // Colour tags end up here, and the zero flag makes applyAttribute pass them on to applyColor.
    default: return {0, false};
  }
}

void applyColor(Style& style, const Attribute& attribute) {
  using T = AttributeTag;
  // Both forms are built up front although the tag gives meaning to one field at most. The switch
  // stores only the form that fits the tag, so the other one is dropped.
  const StyleColor palette = StyleColor::index(attribute.palette);
  const StyleColor rgb = StyleColor::fromRgb(attribute.rgb);
  switch (attribute.tag) {
    case T::UnderlineColor: style.underline_color = rgb; break;
    case T::UnderlineColor256: style.underline_color = palette; break;
    case T::ResetUnderlineColor: style.underline_color = {}; break;
    case T::DirectColorFg: style.fg_color = rgb; break;
    // No offset is added for the bright tags, so attribute.palette must already hold the final
    // index, such as 9 and not 1 for bright red.
    case T::Fg8:
    case T::BrightFg8:
    case T::Fg256: style.fg_color = palette; break;
    case T::ResetFg: style.fg_color = {}; break;
    case T::DirectColorBg: style.bg_color = rgb; break;
    case T::Bg8:
    case T::BrightBg8:
    case T::Bg256: style.bg_color = palette; break;
    case T::ResetBg: style.bg_color = {}; break;
    default: break;
  }
}

}  // namespace

void applyAttribute(Style& style, const Attribute& attribute) {
  switch (attribute.tag) {
    case AttributeTag::Unknown: return;
    case AttributeTag::Unset: style = Style{}; return;
    case AttributeTag::ResetBold:
      // One attribute ends both bold and faint, and there is no separate tag that resets faint.
      style.set(flag::kBold | flag::kFaint, false);
      return;
    // A kind of None takes this path too. That is how underlining is switched off, as it has no
    // reset tag.
    case AttributeTag::Underline: style.setUnderline(attribute.underline); return;
    default: break;
  }
  const FlagChange change = flagChangeOf(attribute.tag);
  if (change.flag != 0) {
    style.set(change.flag, change.on);
    return;
  }
  applyColor(style, attribute);
}

}  // namespace tvt::sgr
