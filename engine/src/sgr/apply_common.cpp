/*
 * Applies a whole parameter list to a style by looking each value up in a table built at compile
 * time. Changes gather in a copy that replaces the caller's style only after the last parameter
 * was accepted, so a refused list can be decoded in full from the unchanged style. Of the table's
 * forms only 38 and 48 take further parameters, which the loop then steps over.
 */
#include "sgr/apply_common.h"

#include <array>

namespace tvt::sgr {

namespace {

namespace flag = style_flag;

// What one parameter value does; values without an entry (and all from 108
// up) are not common forms.
enum class Op : uint8_t { None, Reset, SetFlags, ClearFlags, Underline, Fg, Bg, ResetFg, ResetBg, Extended };

struct Form {
  Op op = Op::None;
  uint16_t arg = 0;  // flags, underline kind or palette index
};

// One more than 107, the highest value with an entry.
constexpr size_t kFormCount = 108;

constexpr std::array<Form, kFormCount> makeForms() {
  std::array<Form, kFormCount> forms{};
  forms[0] = {Op::Reset, 0};
  forms[1] = {Op::SetFlags, flag::kBold};
  forms[2] = {Op::SetFlags, flag::kFaint};
  forms[3] = {Op::SetFlags, flag::kItalic};
  forms[4] = {Op::Underline, static_cast<uint16_t>(Underline::Single)};
  forms[7] = {Op::SetFlags, flag::kInverse};
  forms[22] = {Op::ClearFlags, flag::kBold | flag::kFaint};
  forms[23] = {Op::ClearFlags, flag::kItalic};
  forms[24] = {Op::Underline, static_cast<uint16_t>(Underline::None)};
  forms[27] = {Op::ClearFlags, flag::kInverse};
  // For i = 1 this maps 31 and 41 to palette index 1, and 91 and 101 to index 9, as the bright
  // colours follow the first eight.
  for (uint16_t i = 0; i < 8; ++i) {
    forms[30 + i] = {Op::Fg, i};
    forms[40 + i] = {Op::Bg, i};
    forms[90 + i] = {Op::Fg, static_cast<uint16_t>(8 + i)};
    forms[100 + i] = {Op::Bg, static_cast<uint16_t>(8 + i)};
  }
  forms[38] = {Op::Extended, 0};
  forms[48] = {Op::Extended, 0};
  forms[39] = {Op::ResetFg, 0};
  forms[49] = {Op::ResetBg, 0};
  return forms;
}

constexpr std::array<Form, kFormCount> kForms = makeForms();

// 38 or 48 at params[at]: 5;n or 2;r;g;b after it. The parameters taken
// after params[at], or 0 when the form is not one of those.
size_t applyExtended(StyleColor& color, std::span<const uint16_t> params, size_t at) {
  // Counts params[at] itself, so 2;r;g;b needs 5 and 5;n needs 3. A list cut short falls through
  // to 0.
  const size_t rest = params.size() - at;
  if (rest >= 5 && params[at + 1] == 2) {
    color = StyleColor::fromRgb(
        {static_cast<uint8_t>(params[at + 2]), static_cast<uint8_t>(params[at + 3]), static_cast<uint8_t>(params[at + 4])});
    return 4;
  }
  if (rest >= 3 && params[at + 1] == 5) {
    // The cast keeps the low 8 bits, so 300 becomes index 44.
    color = StyleColor::index(static_cast<uint8_t>(params[at + 2]));
    return 2;
  }
  return 0;
}

}  // namespace

bool applyCommonParams(Style& style, std::span<const uint16_t> params) {
  Style out = style;
  // A sequence without parameters means a reset, the same as a single 0.
  if (params.empty()) out = Style{};
  for (size_t i = 0; i < params.size(); ++i) {
    const uint16_t v = params[i];
    // Guards the table lookup below, which has no bounds check of its own.
    if (v >= kFormCount) return false;
    const Form form = kForms[v];
    switch (form.op) {
      case Op::None: return false;
      // Drops only what came before it in the list: 1;0;3 ends as italic without bold.
      case Op::Reset: out = Style{}; break;
      case Op::SetFlags: out.flags = static_cast<uint16_t>(out.flags | form.arg); break;
      case Op::ClearFlags: out.flags = static_cast<uint16_t>(out.flags & ~form.arg); break;
      case Op::Underline: out.setUnderline(static_cast<Underline>(form.arg)); break;
      case Op::Fg: out.fg_color = StyleColor::index(static_cast<uint8_t>(form.arg)); break;
      case Op::Bg: out.bg_color = StyleColor::index(static_cast<uint8_t>(form.arg)); break;
      case Op::ResetFg: out.fg_color = {}; break;
      case Op::ResetBg: out.bg_color = {}; break;
      case Op::Extended: {
        const size_t taken = applyExtended(v == 38 ? out.fg_color : out.bg_color, params, i);
        if (taken == 0) return false;
        // For 38;5;196;1 taken is 2, and the loop's own increment then moves i from 2 to 3, where
        // the 1 for bold stands.
        i += taken;
        break;
      }
    }
  }
  style = out;
  return true;
}

}  // namespace tvt::sgr
