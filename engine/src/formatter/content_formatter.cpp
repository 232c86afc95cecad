/*
 * Renders a range of page cells as plain text, VT or HTML. writeContent walks the range chunk by
 * chunk, boundsOf clips each chunk to its page, and a PageFormatter writes the rows and cells to
 * the sink. Owed line breaks and blanks pass from one PageFormatter to the next, while styles and
 * links are closed at the end of each chunk. A failed write stops the whole output at once,
 * leaving what was already written in the sink.
 */
#include "formatter/content_formatter.h"

#include <optional>

#include "formatter/link_encoder.h"
#include "formatter/style_encoder.h"
#include "formatter/text_encoder.h"
#include "page/page_iterator.h"
#include "page/page_node.h"

namespace tvt::formatter {

namespace {

constexpr std::string_view kHtmlWrapper = "<div style=\"font-family: monospace; white-space: pre;\">";

// Counts carried from row to row and from page to page.
struct Pending {
  // Breaks owed by earlier rows; writeLineBreaks pays them when a row with text arrives.
  uint64_t line_breaks = 0;
  // Blank cells passed over since the last written cell, owed as one space each.
  uint64_t blanks = 0;
};

// The rows and columns of one page that the range covers.
struct ChunkBounds {
  uint16_t first_row = 0;
  uint16_t last_row = 0;
  uint16_t start_col = 0;
  uint16_t end_col = 0;
  bool range_start = false;  // first_row is the range's first row
  bool range_end = false;    // last_row is the range's last row
};

bool isBackground(const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  return tag == ContentTag::BgColorPalette || tag == ContentTag::BgColorRgb;
}

bool isSpacer(const Cell& cell) { return cell.wide() == Wide::SpacerTail || cell.wide() == Wide::SpacerHead; }

bool hasText(const Cell& cell) { return !isBackground(cell) && cell.codepoint() != 0; }

bool isCodepointCell(const Cell& cell) { return !isBackground(cell); }

// No page style id: the current style came from a background cell.
constexpr uint32_t kNoStyleId = 0x10000;

// Formats one chunk of one page. Style and link ids have meaning only within that page, so each
// chunk gets a new object and only pending() carries over.
class PageFormatter {
 public:
  PageFormatter(Sink& sink, const ContentOptions& options, bool rectangle, const Page& page,
                const ChunkBounds& bounds, Pending carried)
      : sink_(sink), options_(options), rectangle_(rectangle), page_(page), bounds_(bounds), pending_(carried) {}

  Expected<void, FormatError> format() {
    if (html()) {
      if (auto w = sink_.write(kHtmlWrapper); !w) return w;
    }
    // The counter is wider than the 16-bit rows so that an inclusive last row of 65535 would still
    // end the loop.
    for (uint32_t y = bounds_.first_row; y <= bounds_.last_row; ++y) {
      if (auto w = formatRow(static_cast<uint16_t>(y)); !w) return w;
    }
    return finish();
  }

  Pending pending() const { return pending_; }

 private:
  bool html() const { return options_.format == Format::Html; }
  bool styled() const { return options_.format != Format::Plain; }

  // Blank cells are not written until text follows them.
  bool isBlank(const Cell& cell) const {
    if (options_.format == Format::Plain) {
      return !hasText(cell) || (options_.trim && cell.codepoint() == ' ');
    }
    // In VT and HTML a styled or background cell is written even without text, since its colours
    // can show. The trim option has no effect here.
    return !isBackground(cell) && cell.codepoint() == 0 && cell.styleId() == 0 && cell.wide() == Wide::Narrow;
  }

  // A row whose cells hold no text is only counted, whatever its styles.
  bool rowHasText(std::span<const Cell> cells) const {
    for (const Cell& cell : cells) {
      if (!hasText(cell)) continue;
      // Matches isBlank: with trim, a row of nothing but spaces counts as empty.
      if (options_.format == Format::Plain && options_.trim && cell.codepoint() == ' ') continue;
      return true;
    }
    return false;
  }

  Expected<void, FormatError> formatRow(uint16_t y) {
    const Row& row = page_.getRow(y);
    const std::span<const Cell> cells = page_.getCells(row);
    // A rectangle applies its columns to each row; otherwise only the range's first row starts
    // late and only its last row ends early.
    uint16_t from = rectangle_ || (bounds_.range_start && y == bounds_.first_row) ? bounds_.start_col : 0;
    const uint16_t to = rectangle_ || (bounds_.range_end && y == bounds_.last_row)
                            ? static_cast<uint16_t>(bounds_.end_col + 1)
                            : page_.size.cols;
    // Starting on a spacer tail steps back one column to take in the wide character it belongs to.
    // Starting on a spacer head skips the row without owing a line break.
    if (from != 0 && from < cells.size() && isSpacer(cells[from])) {
      if (cells[from].wide() == Wide::SpacerHead) return {};
      --from;
    }
    // Keeps the unsigned count to - from in the next line from wrapping.
    if (from >= to) return {};
    const std::span<const Cell> range = cells.subspan(from, to - from);
    if (!rowHasText(range)) {
      ++pending_.line_breaks;
      return {};
    }
    // Earlier breaks are paid before this row's own is recorded. For rows "ab", empty and "cd",
    // two breaks are owed when "cd" arrives, and the one owed after it stays unwritten unless more
    // text follows.
    if (auto w = writeLineBreaks(); !w) return w;
    pending_.line_breaks = row.wrap() && options_.unwrap ? 0 : 1;
    // Blanks left from the previous row were trailing ones, so they are dropped unless this row
    // continues that line.
    if (!(row.wrapContinuation() && options_.unwrap)) pending_.blanks = 0;
    if (options_.format == Format::Plain) return formatPlainCells(range);
    for (const Cell& cell : range) {
      if (auto w = formatCell(cell); !w) return w;
    }
    return {};
  }

  // Runs of plain ASCII cells go out in one write each; the rest cell by
  // cell, exactly as formatCell does.
  Expected<void, FormatError> formatPlainCells(std::span<const Cell> cells) {
    const bool space_is_text = !options_.trim;
    size_t i = 0;
    while (i < cells.size()) {
      // Owed blanks must come before any text, so the fast path waits until formatCell has written
      // them. A run may also cover no cells; formatCell then takes one, so the loop always
      // advances.
      if (pending_.blanks == 0) {
        const auto run = writePlainAsciiRun(sink_, cells.subspan(i), space_is_text);
        if (!run) return fail(run.error());
        i += *run;
        if (i == cells.size()) break;
      }
      if (auto w = formatCell(cells[i]); !w) return w;
      ++i;
    }
    return {};
  }

  Expected<void, FormatError> writeLineBreaks() {
    if (pending_.line_breaks == 0) return {};
    // A styled run does not span a line break. closeRun resets style_ and style_id_, so the next
    // styled cell opens its run again.
    if (!style_.isDefault()) {
      if (auto w = closeRun(); !w) return w;
    }
    // A bare line feed in a terminal moves down without returning to column 0, so VT output needs
    // the carriage return too.
    const std::string_view line_break = options_.format == Format::Vt ? "\r\n" : "\n";
    for (; pending_.line_breaks != 0; --pending_.line_breaks) {
      if (auto w = sink_.write(line_break); !w) return w;
    }
    return {};
  }

  Expected<void, FormatError> formatCell(const Cell& cell) {
    // Tested before isBlank so that the spare column of a wide character is not counted as a
    // blank.
    if (isSpacer(cell)) return {};
    if (isBlank(cell)) {
      ++pending_.blanks;
      return {};
    }
    for (; pending_.blanks != 0; --pending_.blanks) {
      if (auto w = sink_.write(" "); !w) return w;
    }
    // A codepoint cell with the current id needs no style lookup. Background cells have no id to
    // compare, so they go to changeStyle each time, which returns early when the style is equal.
    if (styled() && !(isCodepointCell(cell) && cell.styleId() == style_id_)) {
      if (auto w = changeStyle(styleOf(cell)); !w) return w;
      style_id_ = isCodepointCell(cell) ? cell.styleId() : kNoStyleId;
    }
    if (html()) {
      if (auto w = changeLink(cell); !w) return w;
    }
    return writeCell(options_.format, sink_, page_, cell);
  }

  Style styleOf(const Cell& cell) const {
    Style style;
    switch (cell.contentTag()) {
      case ContentTag::BgColorPalette: style.bg_color = StyleColor::index(cell.bgPalette()); break;
      case ContentTag::BgColorRgb: style.bg_color = StyleColor::fromRgb(cell.bgRgb()); break;
      default:
        if (cell.styleId() != 0) style = page_.styles.get(page_.memory, cell.styleId());
        break;
    }
    return style;
  }

  // An HTML link always sits inside the current run, so it is closed before
  // a run closes or opens and reopened by the next linked cell.
  Expected<void, FormatError> changeStyle(const Style& style) {
    if (style == style_) return {};
    if (html()) {
      if (auto w = closeLink(); !w) return w;
    }
    // HTML closes the old run before any new one. VT closes only when returning to the default
    // style and otherwise opens the next style directly.
    if (!style_.isDefault() && (html() || style.isDefault())) {
      if (auto w = closeStyleRun(options_.format, sink_); !w) return w;
    }
    style_ = style;
    if (style_.isDefault()) return {};
    return openStyleRun(options_.format, sink_, style_);
  }

  // Links whose target a reader should not follow are written as text.
  std::optional<uint16_t> linkOf(const Cell& cell) const {
    if (!cell.hyperlink()) return std::nullopt;
    const std::optional<uint16_t> id = page_.lookupHyperlink(cell);
    if (!id || !linkTargetAllowed(uriOf(*id))) return std::nullopt;
    return id;
  }

  std::span<const uint8_t> uriOf(uint16_t id) const {
    return page_.hyperlink_set.get(page_.memory, id).uri.view(page_.memory);
  }

  Expected<void, FormatError> changeLink(const Cell& cell) {
    const std::optional<uint16_t> id = linkOf(cell);
    // An empty id also differs from an open link. Going from link 4 to link 7 closes 4 and opens
    // 7; going from 4 to an unlinked cell only closes 4.
    if (link_ && link_ != id) {
      if (auto w = closeLink(); !w) return w;
    }
    if (!id || link_) return {};
    link_ = id;
    return writeLinkOpen(options_.format, sink_, uriOf(*id));
  }

  Expected<void, FormatError> closeLink() {
    if (!link_) return {};
    link_.reset();
    return writeLinkClose(options_.format, sink_);
  }

  Expected<void, FormatError> closeRun() {
    if (html()) {
      if (auto w = closeLink(); !w) return w;
    }
    style_ = Style{};
    style_id_ = 0;
    return closeStyleRun(options_.format, sink_);
  }

  // The link is closed separately because closeRun is skipped when the style is default, and a
  // link can be open then.
  Expected<void, FormatError> finish() {
    if (html()) {
      if (auto w = closeLink(); !w) return w;
    }
    if (!style_.isDefault()) {
      if (auto w = closeRun(); !w) return w;
    }
    if (html()) return sink_.write("</div>");
    return {};
  }

  Sink& sink_;
  const ContentOptions& options_;
  bool rectangle_;
  const Page& page_;
  ChunkBounds bounds_;
  Pending pending_;
  Style style_;
  uint32_t style_id_ = 0;  // the page's id of style_, so equal ids skip the comparison
  std::optional<uint16_t> link_;  // page-local id of the open a element
};

// The chunk's bounds, or none when the chunk writes nothing.
std::optional<ChunkBounds> boundsOf(const PageChunk& chunk, const ContentRange& range, bool first,
                                    const ContentOptions& options) {
  const Page& page = chunk.node->page;
  const bool last = chunk.node == range.bottom_right.node;
  ChunkBounds b;
  b.first_row = chunk.start;
  // chunk.end is exclusive, while last_row is inclusive.
  b.last_row = static_cast<uint16_t>(chunk.end - 1);
  b.start_col = first || range.rectangle ? range.top_left.x : 0;
  b.end_col = last || range.rectangle ? range.bottom_right.x : static_cast<uint16_t>(page.size.cols - 1);
  b.range_start = first;
  b.range_end = last;
  // Pages may differ in size, so a start outside this page drops the chunk, while an end outside
  // it is clipped below.
  if (b.start_col >= page.size.cols || b.first_row >= page.size.rows) return std::nullopt;
  if (b.end_col >= page.size.cols) b.end_col = static_cast<uint16_t>(page.size.cols - 1);
  if (b.last_row >= page.size.rows) b.last_row = static_cast<uint16_t>(page.size.rows - 1);
  // A spacer head announces a wide character that moved to the next row.
  if (options.unwrap && !range.rectangle && b.last_row + 1 < page.size.rows &&
      page.getCells(page.getRow(b.last_row))[b.end_col].wide() == Wide::SpacerHead) {
    // When unwrapping, a range that ends on such a spacer also takes column 0 of the next row: an
    // end at row 5, column 79 becomes row 6, column 0.
    ++b.last_row;
    b.end_col = 0;
  }
  if (b.first_row == b.last_row && b.start_col > b.end_col) return std::nullopt;
  return b;
}

}  // namespace

Expected<void, FormatError> writeContent(Sink& sink, const ContentOptions& options, const ContentRange& range) {
  PageIterator chunks(Direction::RightDown, range.top_left, range.bottom_right);
  Pending pending;
  bool first = true;
  while (const std::optional<PageChunk> chunk = chunks.next()) {
    const std::optional<ChunkBounds> bounds = boundsOf(*chunk, range, first, options);
    if (bounds) {
      PageFormatter page(sink, options, range.rectangle, chunk->node->page, *bounds, first ? Pending{} : pending);
      if (auto w = page.format(); !w) return w;
      pending = page.pending();
    }
    // Cleared even when the chunk was skipped, so that later chunks start at column 0 and not at
    // top_left.x, unless the range is a rectangle.
    first = false;
  }
  return {};
}

}  // namespace tvt::formatter
