// Grid references: resolving a point to a cell and reading the cell, its
// row, code points, hyperlink and style through a reference.
#include <algorithm>

#include "capi/grid_ref_resolve.h"
#include "capi/style_convert.h"
#include "capi/terminal_handle_access.h"
#include "fmt/buffer_writer.h"
#include "tvt/grid.h"

namespace tvt::capi {

namespace {

// Translates the C tag case by case, so an integer outside the enum becomes an empty result
// instead of an invalid PointTag.
std::optional<PointTag> tagOf(TvtPointTag tag) {
  switch (tag) {
    case TVT_POINT_TAG_ACTIVE: return PointTag::Active;
    case TVT_POINT_TAG_VIEWPORT: return PointTag::Viewport;
    case TVT_POINT_TAG_SCREEN: return PointTag::Screen;
    case TVT_POINT_TAG_HISTORY: return PointTag::History;
  }
  return std::nullopt;
}

// Rows the space of tag holds.
uint64_t rowsIn(const PageList& pages, PointTag tag) {
  // Active and viewport are both one screen high. History is what remains: 1000 rows in total on a
  // 24-row screen leave 976.
  switch (tag) {
    case PointTag::Active:
    case PointTag::Viewport: return pages.rows();
    case PointTag::Screen: return pages.totalRows();
    case PointTag::History: return pages.totalRows() - pages.rows();
  }
  return 0;
}

// Checks a point from the host against its own space before asking the page list for a pin.
std::optional<Pin> pinOf(const PageList& pages, const TvtPoint& point) {
  const std::optional<PointTag> tag = tagOf(point.tag);
  if (!tag) return std::nullopt;
  const TvtPointCoordinate& at = point.value.coordinate;
  // Both bounds are exclusive: on an 80 by 24 screen the last active point is x 79, y 23. An empty
  // history refuses every y.
  if (at.x >= pages.cols() || at.y >= rowsIn(pages, *tag)) return std::nullopt;
  return pages.pin(Point{*tag, at.x, at.y});
}

// The pin's point in the space of tag, which must hold it.
std::optional<Point> pointIn(const PageList& pages, PointTag tag, const Pin& pin) {
  // Active rows come after the scrollback, so they have no place in history.
  if (tag == PointTag::History && pages.pinIsActive(pin)) return std::nullopt;
  const std::optional<Point> point = pages.pointFromPin(tag, pin);
  // The conversion may give a row past the end of the space, as for a cell below a viewport that
  // is scrolled back, so the height is checked here too.
  if (!point || point->y >= rowsIn(pages, tag)) return std::nullopt;
  return point;
}

// The pin's y is a row within its page, not a screen row. No bounds are checked, so the pin must
// already have been resolved.
const Cell& cellAt(const Pin& pin) { return pin.node->page.getCells(pin.node->page.getRow(pin.y))[pin.x]; }

// Text needs a code point tag as well as a code point other than 0; background-only cells and
// blanks fail.
bool hasText(const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  return (tag == ContentTag::Codepoint || tag == ContentTag::CodepointGrapheme) && cell.codepoint() != 0;
}

// The terminal and the pin a reference names; no pin when the reference is
// null or stale.
struct Resolved {
  // A pin is only ever set together with a handle, so callers that have checked pin may use handle
  // without a test of its own.
  const TerminalHandle* handle = nullptr;
  std::optional<Pin> pin;
};

// The common first step of the readers below: it checks the terminal, then looks the reference up
// in its active screen.
Resolved resolve(const TvtTerminal* terminal, const TvtGridRef* ref) {
  const TerminalHandle* handle = readableTerminal(terminal);
  if (!handle) return {};
  return {handle, resolveGridRef(handle->terminal(), ref)};
}

// Writes the cell's own code point followed by any extra ones stored by the page. The length
// counts code points, not bytes.
TvtResult graphemes(const Pin& pin, uint32_t* buf, size_t capacity, size_t* out_len) {
  const Cell& cell = cellAt(pin);
  // A cell without text succeeds with length 0, even when no buffer is given.
  if (!hasText(cell)) {
    *out_len = 0;
    return TVT_SUCCESS;
  }
  std::span<const uint32_t> extra;
  // If the page has no entry for the cell, the result falls back to the base code point alone.
  if (cell.hasGrapheme()) extra = pin.node->page.lookupGrapheme(cell).value_or(std::span<const uint32_t>{});
  // The 1 is the base code point: a letter with one combining mark needs 2.
  const size_t needed = 1 + extra.size();
  *out_len = needed;
  // The needed length is already stored, so a call with a null buffer serves as a size query and
  // ends with TVT_OUT_OF_SPACE.
  if (!buf || capacity < needed) return TVT_OUT_OF_SPACE;
  buf[0] = cell.codepoint();
  std::copy(extra.begin(), extra.end(), buf + 1);
  return TVT_SUCCESS;
}

// Returns a view into the page's memory, to be copied out before the terminal changes. It is empty
// when the cell has no link or the page finds no id for it.
std::span<const uint8_t> hyperlinkUri(const Pin& pin) {
  const Cell& cell = cellAt(pin);
  if (!cell.hyperlink()) return {};
  const Page& page = pin.node->page;
  const std::optional<uint16_t> id = page.lookupHyperlink(cell);
  if (!id) return {};
  return page.hyperlink_set.get(page.memory, *id).uri.view(page.memory);
}

Style styleAt(const Pin& pin) {
  const uint16_t id = cellAt(pin).styleId();
  // Id 0 means the default style and must not be looked up in the page's style set.
  if (id == 0) return Style{};
  const Page& page = pin.node->page;
  return page.styles.get(page.memory, id);
}

}  // namespace

}  // namespace tvt::capi

using tvt::capi::resolve;

extern "C" TVT_API TvtResult tvt_terminal_grid_ref(const TvtTerminal* terminal, TvtPoint point, TvtGridRef* out) {
  const tvt::TerminalHandle* handle = tvt::capi::readableTerminal(terminal);
  if (!handle) return TVT_INVALID_VALUE;
  const std::optional<tvt::Pin> pin = tvt::capi::pinOf(handle->terminal().screen().pages(), point);
  if (!pin) return TVT_INVALID_VALUE;
  // With a null out the call only tells whether the point exists.
  if (out) *out = tvt::capi::gridRefOf(*pin);
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_terminal_point_from_grid_ref(const TvtTerminal* terminal, const TvtGridRef* ref,
                                                              TvtPointTag tag, TvtPointCoordinate* out) {
  const auto resolved = resolve(terminal, ref);
  const std::optional<tvt::PointTag> space = tvt::capi::tagOf(tag);
  // Testing the pin also covers a refused terminal, which makes the use of handle below valid.
  if (!resolved.pin || !space) return TVT_INVALID_VALUE;
  const tvt::PageList& pages = resolved.handle->terminal().screen().pages();
  const std::optional<tvt::Point> point = tvt::capi::pointIn(pages, *space, *resolved.pin);
  // TVT_NO_VALUE separates a valid cell that lies outside the requested space from bad arguments.
  if (!point) return TVT_NO_VALUE;
  if (out) *out = TvtPointCoordinate{point->x, point->y};
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_grid_ref_cell(const TvtTerminal* terminal, const TvtGridRef* ref, uint64_t* out) {
  const auto resolved = resolve(terminal, ref);
  if (!resolved.pin) return TVT_INVALID_VALUE;
  // Hands out the raw word, which tvt_cell_get can decode without the terminal.
  if (out) *out = tvt::capi::cellAt(*resolved.pin).word;
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_grid_ref_row(const TvtTerminal* terminal, const TvtGridRef* ref, uint64_t* out) {
  const auto resolved = resolve(terminal, ref);
  if (!resolved.pin) return TVT_INVALID_VALUE;
  if (out) *out = resolved.pin->node->page.getRow(resolved.pin->y).word;
  return TVT_SUCCESS;
}

extern "C" TVT_API TvtResult tvt_grid_ref_graphemes(const TvtTerminal* terminal, const TvtGridRef* ref,
                                                    uint32_t* buf, size_t capacity, size_t* out_len) {
  const auto resolved = resolve(terminal, ref);
  // Unlike the other out-pointers here, out_len is required, because the helper writes it on every
  // path.
  if (!resolved.pin || !out_len) return TVT_INVALID_VALUE;
  return tvt::capi::graphemes(*resolved.pin, buf, capacity, out_len);
}

extern "C" TVT_API TvtResult tvt_grid_ref_hyperlink_uri(const TvtTerminal* terminal, const TvtGridRef* ref,
                                                        uint8_t* buf, size_t capacity, size_t* out_len) {
  const auto resolved = resolve(terminal, ref);
  if (!resolved.pin) return TVT_INVALID_VALUE;
  const std::span<const uint8_t> uri = tvt::capi::hyperlinkUri(*resolved.pin);
  // A cell without a link writes zero bytes rather than reporting an error, so callers tell the
  // cases apart by length.
  return tvt::fmt::fillBuffer(buf, capacity, out_len, [&](tvt::fmt::BufferWriter& w) {
    w.write(std::string_view(reinterpret_cast<const char*>(uri.data()), uri.size()));
    return TVT_SUCCESS;
  });
}

extern "C" TVT_API TvtResult tvt_grid_ref_style(const TvtTerminal* terminal, const TvtGridRef* ref, TvtStyle* out) {
  const auto resolved = resolve(terminal, ref);
  if (!resolved.pin) return TVT_INVALID_VALUE;
  if (out) *out = tvt::capi::toCStyle(tvt::capi::styleAt(*resolved.pin));
  return TVT_SUCCESS;
}
