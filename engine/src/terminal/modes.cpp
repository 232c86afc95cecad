#include "terminal/modes.h"

namespace tvt {

namespace modes {

std::optional<unsigned> bitOf(ModeTag tag) {
  for (unsigned bit = 0; bit < kModeTable.size(); ++bit) {
    if (modeTag(kModeTable[bit]) == tag) return bit;
  }
  return std::nullopt;
}

std::optional<ModeTag> fromInt(uint16_t number, bool ansi) {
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

bool ModePacked::get(ModeTag tag) const {
  const auto bit = modes::bitOf(tag);
  if (!bit) return false;
  if (*bit < 32) return (low >> *bit) & 1;
  return (high >> (*bit - 32)) & 1;
}

void ModePacked::set(ModeTag tag, bool value) {
  const auto bit = modes::bitOf(tag);
  if (!bit) return;
  if (*bit < 32) {
    const uint32_t mask = uint32_t{1} << *bit;
    low = value ? (low | mask) : (low & ~mask);
  } else {
    const auto mask = static_cast<uint16_t>(1u << (*bit - 32));
    high = static_cast<uint16_t>(value ? (high | mask) : (high & ~mask));
  }
}

}  // namespace tvt
