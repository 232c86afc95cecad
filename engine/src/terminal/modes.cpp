/*
 * Checks requested mode numbers against the mode table and builds the default mode set from it.
 */
#include "terminal/modes.h"

namespace tvt {

namespace modes {

std::optional<ModeTag> fromInt(uint16_t number, bool ansi) {
  // Bit 15 would otherwise pass private number 0x8004 off as ANSI mode 4.
  if (number >= kModeAnsiBit) return std::nullopt;
  const auto tag = static_cast<ModeTag>(number | (ansi ? kModeAnsiBit : 0));
  if (!bitOf(tag)) return std::nullopt;
  return tag;
}

}  // namespace modes

ModePacked ModePacked::defaults() {
  ModePacked packed;
  for (const ModeEntry& entry : kModeTable) packed.set(modeTag(entry), entry.default_value);
  return packed;
}

}  // namespace tvt
