#pragma once

#include <cstdint>
#include <span>

#include "tvt/tvt.h"
#include "vt_result.h"

namespace vt {

// A position in one of a terminal's coordinate spaces.
struct VtPoint {
  TvtPointTag tag = TVT_POINT_TAG_VIEWPORT;
  std::uint16_t x = 0;
  std::uint32_t y = 0;
};

// One cell of a terminal, borrowed from it: valid until the terminal next
// changes. The engine refuses (InvalidValue) a reference whose page has
// left the screen since.
class VtGridRef {
 public:
  VtGridRef(const TvtTerminal* terminal, const TvtGridRef& ref) : terminal_(terminal), ref_(ref) {}

  const TvtGridRef& raw() const { return ref_; }

  VtResult<std::uint64_t> cell() const;  // the raw cell word
  VtResult<std::uint64_t> row() const;   // the raw row word
  // The cell's code points, base first, into out; OutOfSpace carries the
  // count needed.
  VtResult<std::size_t> graphemes(std::span<std::uint32_t> out) const;
  // The hyperlink's URI bytes into out (0 without a link); OutOfSpace
  // carries the length needed.
  VtResult<std::size_t> hyperlink_uri(std::span<std::uint8_t> out) const;

 private:
  const TvtTerminal* terminal_;
  TvtGridRef ref_;
};

enum class VtCellWide { Narrow = 0, Wide = 1, SpacerTail = 2, SpacerHead = 3 };

// What a cell word holds (TVT_CELL_DATA_CONTENT_TAG).
enum class VtCellContent { Codepoint = 0, CodepointGrapheme = 1, BgPalette = 2, BgRgb = 3 };

// The fields a renderer reads of every cell, decoded in one call.
struct VtCellFields {
  std::uint32_t codepoint = 0;
  VtCellContent content = VtCellContent::Codepoint;
  VtCellWide wide = VtCellWide::Narrow;
  std::uint16_t style_id = 0;  // cells of one row with the same id share their style
  bool has_hyperlink = false;
};

// Decoders of raw cell and row words.
VtResult<std::uint32_t> cell_codepoint(std::uint64_t cell);
VtResult<VtCellWide> cell_wide(std::uint64_t cell);
VtResult<bool> cell_has_hyperlink(std::uint64_t cell);
VtResult<VtCellFields> cell_fields(std::uint64_t cell);
VtResult<bool> row_is_wrapped(std::uint64_t row);

}  // namespace vt
