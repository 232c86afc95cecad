/*
 * Writes the engine's current screen as one JSON object. write_render_frame updates the render
 * state, reads sizes, colours, cursor and title, then walks the rows and cells in step with the
 * engine's iterators. CellWriter appends each cell straight to the output and passes hyperlinks to
 * LinkTable, whose lists can be written only after the last cell. FrameScratch carries buffers and
 * the last frame's size from one frame to the next.
 */
#include "tab/render_frame_writer.h"

#include <array>
#include <charconv>
#include <string_view>

#include "lib/diagnostic_log.h"
#include "lib/unicode_text.h"
#include "tab/engine_colors.h"
#include "tab/hex_color.h"
#include "tab/utf8_append.h"

namespace tab {

namespace {

// The cursor in viewport cells; style holds the number from cursor_style_code.
struct FrameCursor {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t style = 0;
  bool blinking = false;
};

// A run of cells in one row with the same link. Both c0 and c1 belong to the run, and link is an
// index into the frame's "links" array.
struct LinkSpan {
  std::uint16_t row = 0;
  std::uint16_t c0 = 0;
  std::uint16_t c1 = 0;
  std::uint32_t link = 0;
};

void log_failure(std::uint64_t tab_id, std::string_view what, const vt::VtError& error) {
  lib::log_line("[tab " + std::to_string(tab_id) + "] " + std::string(what) + " failed: " + vt::debug_string(error));
}

void put_uint(std::string& out, std::uint64_t v) {
  // The largest 64-bit number has 20 digits, so to_chars cannot run out of room.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

void put_bool(std::string& out, bool v) { out += v ? "true" : "false"; }

// A JSON string; invalid UTF-8 is replaced first so the payload stays valid.
void put_string(std::string& out, std::string_view text) {
  // Declared outside the branch because text may point into it until the end of the function.
  std::string repaired;
  if (!lib::is_valid_utf8(text)) {
    repaired = lib::utf8_lossy(text);
    text = repaired;
  }
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (u < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The key is not escaped, so it must hold no quote, backslash or control character.
void put_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

std::uint8_t cursor_style_code(CursorVisualStyle style) {
  switch (style) {
    case CursorVisualStyle::Bar: return 1;
    case CursorVisualStyle::Block: return 0;
    case CursorVisualStyle::Underline: return 2;
    case CursorVisualStyle::BlockHollow: return 3;
  }
  return 0;
}

// None when the cursor is hidden, has no place in the viewport or cannot be read; the frame then
// carries null. An unreadable style or blink state does not drop the cursor: it becomes a steady
// block.
std::optional<FrameCursor> read_cursor(TabEngine& engine) {
  const auto visible = engine.render_state_cursor_visible();
  if (!visible.ok() || !visible.value()) return std::nullopt;
  const auto at = engine.render_state_cursor_viewport();
  if (!at.ok() || !at.value()) return std::nullopt;
  FrameCursor cursor;
  cursor.x = at.value()->x;
  cursor.y = at.value()->y;
  const auto style = engine.render_state_cursor_visual_style();
  cursor.style = style.ok() ? cursor_style_code(style.value()) : 0;
  cursor.blinking = engine.render_state_cursor_blinking().value_or(false);
  return cursor;
}

// A palette colour is looked up in the frame's own palette, and a style without a colour takes the
// fallback, which is the default foreground or background.
Rgb style_color(const StyleColor& color, const FrameColors& colors, Rgb fallback) {
  switch (color.tag) {
    case StyleColor::Tag::None: return fallback;
    case StyleColor::Tag::Palette: return colors.palette[color.palette];
    case StyleColor::Tag::Rgb: return color.rgb;
  }
  return fallback;
}

// Bold with underline gives 1 + 4 = 5. Each kind of underline sets the same bit. CellWriter adds
// 64 and 128 for wide cells, which uses up the byte.
std::uint8_t style_flags(const CellStyle& style) {
  std::uint8_t flags = 0;
  if (style.bold) flags |= 1;
  if (style.italic) flags |= 2;
  if (style.underline != 0) flags |= 4;
  if (style.inverse) flags |= 8;
  if (style.faint) flags |= 16;
  if (style.strikethrough) flags |= 32;
  return flags;
}

// Collects the screen's hyperlinks while the cells are written. Every frame
// carries the text of every link it lists, so the texts of one frame are held
// to MOST_LINK_TEXT_BYTES: a screen of long distinct links would otherwise
// send megabytes with every redraw of a single cell. Cells whose link would
// pass the bound are sent without one.
class LinkTable {
 public:
  LinkTable(TabEngine& engine, std::vector<std::uint8_t>& uri) : engine_(engine), uri_(uri) {}

  // Must be called in writing order, left to right within a row, since only the last span can
  // grow. A cell whose reference or link cannot be read, or whose link is empty, gets no span.
  void add(std::uint16_t c, std::uint16_t r) {
    const auto ref = engine_.grid_ref(GridPoint{GridPoint::Tag::Viewport, c, r});
    if (!ref.ok()) return;
    const auto uri = read_uri(ref.value());
    if (!uri || uri->empty()) return;
    auto it = index_.find(*uri);
    if (it == index_.end()) {
      // Counts the link's bytes once, before JSON escaping. A link that is refused is not
      // remembered, so a shorter one later can still fit.
      if (text_bytes_ + uri->size() > MOST_LINK_TEXT_BYTES) return;
      text_bytes_ += uri->size();
      // The index is the link's place in links_, so it must be taken before the push below.
      it = index_.emplace(*uri, static_cast<std::uint32_t>(links_.size())).first;
      links_.push_back(*uri);
    }
    const std::uint32_t link = it->second;
    // Cells 3, 4 and 5 with one link end up as a single span with c0 3 and c1 5. A gap, another
    // link or a new row starts a new span.
    if (!spans_.empty() && spans_.back().row == r && spans_.back().link == link && spans_.back().c1 + 1 == c) {
      spans_.back().c1 = c;
    } else {
      spans_.push_back({r, c, c, link});
    }
  }

  void write(std::string& out) const {
    put_key(out, "links");
    out += '[';
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (i) out += ',';
      put_string(out, links_[i]);
    }
    out += "],";
    put_key(out, "link_spans");
    out += '[';
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const LinkSpan& s = spans_[i];
      if (i) out += ',';
      out += "{\"row\":";
      put_uint(out, s.row);
      out += ",\"c0\":";
      put_uint(out, s.c0);
      out += ",\"c1\":";
      put_uint(out, s.c1);
      out += ",\"link\":";
      put_uint(out, s.link);
      out += '}';
    }
    out += ']';
  }

 private:
  std::optional<std::string> read_uri(const GridRef& ref) {
    auto got = engine_.grid_ref_hyperlink_uri(ref, uri_);
    if (!got.ok() && got.error().kind == vt::VtError::Kind::OutOfSpace) {
      // The engine asks for no more than the buffer already has, so a retry could not help.
      if (got.error().required <= uri_.size()) return std::nullopt;
      // The buffer belongs to the frame scratch and stays grown, so later links and frames rarely
      // need the second call.
      uri_.resize(got.error().required, 0);
      got = engine_.grid_ref_hyperlink_uri(ref, uri_);
    }
    if (!got.ok()) return std::nullopt;
    return lib::utf8_lossy({reinterpret_cast<const char*>(uri_.data()), got.value()});
  }

  // The engine and the buffer are borrowed and must outlive the table.
  TabEngine& engine_;
  std::vector<std::uint8_t>& uri_;
  std::vector<std::string> links_;
  std::vector<LinkSpan> spans_;
  std::unordered_map<std::string, std::uint32_t> index_;
  std::size_t text_bytes_ = 0;
};

// A cell's attribute bits and colours as its style gives them.
struct CellLook {
  std::uint8_t flags = 0;
  Rgb fg;
  Rgb bg;
  // fg and bg are not swapped yet; CellWriter swaps them after it has looked for better colours.
  bool inverse = false;
  // False when the look holds only the default colours because reading the style failed.
  bool style_read = false;
};

CellLook look_of_style(TabEngine& engine, const FrameColors& colors) {
  // These defaults stand when the style cannot be read.
  CellLook look{0, colors.foreground, colors.background, false, false};
  const auto style = engine.row_cells_style();
  if (!style.ok()) return look;
  look.flags = style_flags(style.value());
  look.fg = style_color(style.value().fg, colors, colors.foreground);
  look.bg = style_color(style.value().bg, colors, colors.background);
  look.inverse = style.value().inverse;
  look.style_read = true;
  return look;
}

// Cells of one row that share a style id share their style, so a row asks
// the snapshot for a style (and for the background of an empty cell) once
// per run of one id rather than once per cell. No id: read afresh.
class RowStyleCache {
 public:
  // Dropping the ids is enough: the next lookup finds no match and reads again. Ids are compared
  // only within one row.
  void clear() {
    look_id_.reset();
    bg_id_.reset();
  }

  const CellLook& look(TabEngine& engine, const FrameColors& colors, std::optional<std::uint16_t> style_id) {
    // A look whose style could not be read is not reused, so the next cell tries again even with
    // the same id.
    if (!style_id || look_id_ != style_id || !look_.style_read) {
      look_ = look_of_style(engine, colors);
      look_id_ = style_id;
    }
    return look_;
  }

  // The snapshot's background of the current cell.
  std::optional<Rgb> snapshot_bg(TabEngine& engine, std::optional<std::uint16_t> style_id) {
    // A lookup without an id also empties bg_id_, so the background of one special cell cannot
    // leak into the next cell with a plain style.
    if (!style_id || bg_id_ != style_id) {
      const auto given = engine.row_cells_bg_color();
      bg_ = given.ok() ? given.value() : std::nullopt;
      bg_id_ = style_id;
    }
    return bg_;
  }

 private:
  std::optional<std::uint16_t> look_id_;
  CellLook look_;
  std::optional<std::uint16_t> bg_id_;
  std::optional<Rgb> bg_;
};

// Writes the cells of one frame in order. It reads whichever cell the engine's iterator points at,
// so the caller must advance the iterator before each call to cell, and call begin_row before each
// row.
class CellWriter {
 public:
  CellWriter(TabEngine& engine, const FrameColors& colors, LinkTable& links, std::vector<std::uint32_t>& graphemes,
             std::string& out)
      : engine_(engine), colors_(colors), links_(links), graphemes_(graphemes), out_(out) {}

  void begin_row() { styles_.clear(); }

  void cell(std::uint16_t c, std::uint16_t r) {
    const auto raw = engine_.row_cells_raw();
    // A failure to read the raw word is carried into read, so one check covers both steps.
    const VtResult<CellFields> read = raw.ok() ? engine_.cell_fields(raw.value()) : VtResult<CellFields>(raw.error());
    // An unreadable word gives an empty cell whose style is read afresh.
    const CellFields cell = read.ok() ? read.value() : CellFields{};
    const auto style_id = read.ok() ? std::optional(cell.style_id) : std::nullopt;
    if (cell.has_hyperlink) links_.add(c, r);

    const CellLook& look = styles_.look(engine_, colors_, style_id);
    Rgb fg = look.fg;
    Rgb bg = look.bg;
    // The snapshot resolves style colours as the look does; it only knows
    // more for a cell without a readable style, and for an empty cell, which
    // may carry a background of its own.
    if (!look.style_read) {
      if (const auto given = engine_.row_cells_fg_color(); given.ok() && given.value()) fg = *given.value();
    }
    // For an empty cell the snapshot's background replaces the style's when there is one;
    // otherwise the style's stays.
    if (!look.style_read || cell.codepoint == 0) {
      // A background held in the cell itself is the cell's own, not its style's.
      const bool plain = look.style_read && cell.content == CellContent::Codepoint;
      if (const auto given = styles_.snapshot_bg(engine_, plain ? style_id : std::nullopt)) bg = *given;
    }
    std::uint8_t flags = look.flags;
    // The first half of a wide character gets 64 and the cell after it 128, so a bold wide
    // character has flags 65.
    if (cell.wide == CellWide::Wide) flags |= 64;
    if (cell.wide == CellWide::SpacerTail) flags |= 128;
    // Comes after both snapshot lookups, since those fill the unswapped colours. The inverse bit
    // stays set in flags although the colours go out swapped.
    if (look.inverse) std::swap(fg, bg);

    begin_cell(cell.codepoint, wire_color(fg), wire_color(bg), flags);
    if (cell.content == CellContent::CodepointGrapheme) cluster_text();
    out_ += '}';
  }

  // Stands in for a cell the row did not supply: no character, default colours, no flags.
  void blank() {
    begin_cell(0, wire_color(colors_.foreground), wire_color(colors_.background), 0);
    out_ += '}';
  }

 private:
  // Ten thousand cells go into every frame, so each cell's head is put
  // together on the stack and appended once, and the colours-and-flags part
  // is reused while it repeats.
  void begin_cell(std::uint32_t ch, std::uint32_t fg, std::uint32_t bg, std::uint8_t flags) {
    static constexpr std::string_view OPEN = ",{\"ch\":";
    // Ten characters hold the largest 32-bit number, 4294967295.
    char head[OPEN.size() + 10];
    const std::size_t skip = count_++ == 0 ? 1 : 0;  // no comma before the first cell
    OPEN.copy(head, OPEN.size());
    char* const end = std::to_chars(head + OPEN.size(), head + sizeof head, ch).ptr;
    out_.append(head + skip, static_cast<std::size_t>(end - head) - skip);
    const std::array<std::uint32_t, 3> key{fg, bg, flags};
    // The first cell may happen to equal the initial tail_key_, so an empty tail_ must also force
    // a build.
    if (key != tail_key_ || tail_.empty()) {
      tail_ = ",\"fg\":";
      put_uint(tail_, fg);
      tail_ += ",\"bg\":";
      put_uint(tail_, bg);
      tail_ += ",\"flags\":";
      put_uint(tail_, flags);
      tail_key_ = key;
    }
    out_ += tail_;
  }

  // The whole grapheme cluster, for cells that hold more than their base.
  void cluster_text() {
    const auto len = engine_.row_cells_graphemes_len();
    // A single code point is already in "ch", so "text" is left out, as it is when the cluster
    // cannot be read.
    if (!len.ok() || len.value() <= 1) return;
    // Sized to exactly this cluster, because the loop below goes over the whole buffer.
    graphemes_.resize(len.value());
    if (!engine_.row_cells_graphemes_buf(graphemes_).ok()) return;
    std::string text;
    for (std::uint32_t cp : graphemes_) append_utf8(text, cp);
    out_ += ",\"text\":";
    put_string(out_, text);
  }

  TabEngine& engine_;
  const FrameColors& colors_;
  LinkTable& links_;
  std::vector<std::uint32_t>& graphemes_;
  std::string& out_;
  RowStyleCache styles_;
  // Counts over all rows, since the cells form one flat array with a single first element.
  std::size_t count_ = 0;
  // The colours and flags of the last cell written, as JSON.
  std::array<std::uint32_t, 3> tail_key_{};
  std::string tail_;
};

}  // namespace

std::optional<std::string> write_render_frame(TabEngine& engine, std::uint64_t tab_id, std::uint64_t generation,
                                              const config::Theme& theme, FrameScratch& scratch) {
  // Has to come first, as the reads below take their values from the updated state.
  if (const auto updated = engine.render_state_update(); !updated.ok()) {
    log_failure(tab_id, "render_state.update", updated.error());
    return std::nullopt;
  }
  const auto cols = engine.render_state_cols();
  const auto rows = engine.render_state_rows();
  // A size that cannot be read or is zero gives no frame and no log line.
  if (!cols.ok() || !rows.ok() || cols.value() == 0 || rows.value() == 0) return std::nullopt;
  const auto snapshot_colors = engine.render_state_colors();
  if (!snapshot_colors.ok()) {
    log_failure(tab_id, "snapshot.colors", snapshot_colors.error());
    return std::nullopt;
  }
  const FrameColors colors = engine_colors_from_theme(snapshot_colors.value(), theme);
  const std::optional<FrameCursor> cursor = read_cursor(engine);
  const std::string title = engine.title().value_or(std::string());
  // Points the row iterator at the updated state before the walk below.
  if (const auto pointed = engine.row_iterator_update(); !pointed.ok()) {
    log_failure(tab_id, "row_iter.update", pointed.error());
    return std::nullopt;
  }

  std::string out;
  // A frame is often about as long as the one before, so this avoids most regrowth while
  // appending; the first frame starts at 128 bytes.
  out.reserve(scratch.last_size != 0 ? scratch.last_size + 256 : 128);
  out += "{\"tab_id\":";
  put_uint(out, tab_id);
  out += ",\"cols\":";
  put_uint(out, cols.value());
  out += ",\"rows\":";
  put_uint(out, rows.value());
  out += ",\"default_fg\":";
  put_uint(out, wire_color(colors.foreground));
  out += ",\"default_bg\":";
  put_uint(out, wire_color(colors.background));
  out += ",\"cells\":[";

  LinkTable links(engine, scratch.uri);
  // Appends directly to out, so nothing else may write there until the cell loop is done.
  CellWriter cells(engine, colors, links, scratch.graphemes, out);
  std::uint16_t r = 0;
  while (engine.row_iterator_next()) {
    // The cell iterator has to be pointed at each new row before its cells are read.
    if (const auto pointed = engine.row_cells_update(); !pointed.ok()) {
      log_failure(tab_id, "cell_iter.update", pointed.error());
      break;
    }
    cells.begin_row();
    std::uint16_t c = 0;
    for (; c < cols.value() && engine.row_cells_next(); ++c) cells.cell(c, r);
    // The array has no row marks, so a short row must be filled up: with 80 columns, row 2 has to
    // start at index 160.
    for (; c < cols.value(); ++c) cells.blank();
    (void)engine.row_set_dirty(false);
    // Stops at the largest row number instead of wrapping back to 0, which would put links on the
    // wrong row.
    if (r < 0xFFFF) ++r;
  }
  (void)engine.render_state_set_dirty(RenderDirty::False);

  out += "],\"cursor\":";
  if (cursor) {
    out += "{\"x\":";
    put_uint(out, cursor->x);
    out += ",\"y\":";
    put_uint(out, cursor->y);
    out += ",\"visible\":true,\"style\":";
    put_uint(out, cursor->style);
    out += ",\"blinking\":";
    put_bool(out, cursor->blinking);
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"generation\":";
  put_uint(out, generation);
  out += ",\"title\":";
  // A title that could not be read is sent as an empty string.
  put_string(out, title);
  const auto scrollbar = engine.scrollbar();
  out += ",\"viewport_top\":";
  put_uint(out, scrollbar.ok() ? scrollbar.value().offset : 0);
  out += ",\"scrollback_total\":";
  // Without scrollbar data the frame reports the top as 0 and the total as just the visible rows.
  put_uint(out, scrollbar.ok() ? scrollbar.value().total : rows.value());
  out += ",\"kitty_flags\":";
  put_uint(out, engine.kitty_keyboard_flags().value_or(0));
  out += ",\"mouse_tracking\":";
  put_bool(out, engine.mouse_tracking().value_or(false));
  out += ',';
  // Last, because the spans are complete only once the cells are written.
  links.write(out);
  out += '}';
  // Kept for the next frame's reserve.
  scratch.last_size = out.size();
  return out;
}

}  // namespace tab
