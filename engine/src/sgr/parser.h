// Decodes an SGR parameter list (CSI ... m) into attributes, one per call.
// A view: the parameters stay owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "sgr/attribute.h"

namespace tvt::sgr {

class Parser {
 public:
  // Only the first 24 parameters can carry a colon mark.
  static constexpr size_t kMaxSeparators = 24;

  Parser() = default;
  // separators: bit i set when parameter i is followed by ':' rather than ';'.
  Parser(std::span<const uint16_t> params, uint32_t separators) { install(params, separators); }

  // Replaces the list and its marks; the read position is left alone.
  void install(std::span<const uint16_t> params, uint32_t separators) {
    params_ = params;
    params_sep_ = separators & ((uint32_t{1} << kMaxSeparators) - 1);
  }
  void reset() { idx_ = 0; }

  // The next attribute, or nothing once the list is exhausted. An empty list
  // yields one Unset.
  std::optional<Attribute> next();

 private:
  bool colonAfter(size_t i) const { return i < kMaxSeparators && (params_sep_ >> i & 1) != 0; }
  // Index just past the colon run starting at `from` and the parameter ending it.
  size_t endOfColonRun(size_t from) const;
  size_t rest(size_t from) const { return params_.size() - from; }
  std::span<const uint16_t> tail(size_t from) const { return params_.subspan(from); }
  Attribute unknownHere(size_t at) const;
  Attribute skippedGroup(size_t at);
  Attribute underlineWithColon(size_t at);
  Attribute extendedColor(size_t at, AttributeTag rgb_tag, AttributeTag palette_tag);
  Attribute directColor(size_t at, AttributeTag rgb_tag);
  Attribute decode(size_t at, uint16_t v);

  std::span<const uint16_t> params_;
  uint32_t params_sep_ = 0;
  uint64_t idx_ = 0;
};

}  // namespace tvt::sgr
