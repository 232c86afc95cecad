/*
 * Translates a style into SGR sequences for VT or into one inline-styled div for HTML. Both forms
 * are put together from the same kinds of parts: simple flags looked up in a table, the underline
 * shape, and up to three colours. A VT run needs no knowledge of the pen before it, because it
 * starts with a reset, whereas an HTML run must be closed by closeStyleRun or the divs nest.
 */
#include "formatter/style_encoder.h"

#include <array>

namespace tvt::formatter {

namespace {

// One style bit and the text that turns it on; the tables are walked in order, so their order is
// the output order.
struct FlagForm {
  uint16_t flag;
  std::string_view form;
};

// Flag order of the SGR form: faint before italic.
constexpr std::array<FlagForm, 8> kSgrFlags{{
    {style_flag::kBold, "\x1b[1m"},
    {style_flag::kFaint, "\x1b[2m"},
    {style_flag::kItalic, "\x1b[3m"},
    {style_flag::kBlink, "\x1b[5m"},
    {style_flag::kInverse, "\x1b[7m"},
    {style_flag::kInvisible, "\x1b[8m"},
    {style_flag::kStrikethrough, "\x1b[9m"},
    {style_flag::kOverline, "\x1b[53m"},
}};

// Strikethrough, overline and blink are left out because writeTextDecorationLine puts them into a
// single declaration together with the underline.
constexpr std::array<FlagForm, 5> kCssFlags{{
    {style_flag::kBold, "font-weight: bold;"},
    {style_flag::kItalic, "font-style: italic;"},
    {style_flag::kFaint, "opacity: 0.5;"},
    {style_flag::kInvisible, "visibility: hidden;"},
    {style_flag::kInverse, "filter: invert(100%);"},
}};

// The shape follows a colon as a subparameter. With a semicolon, 4;3 would mean underline plus
// italic instead of a curly underline.
std::string_view sgrUnderline(Underline underline) {
  switch (underline) {
    case Underline::None: return {};
    case Underline::Single: return "\x1b[4m";
    case Underline::Double: return "\x1b[4:2m";
    case Underline::Curly: return "\x1b[4:3m";
    case Underline::Dotted: return "\x1b[4:4m";
    case Underline::Dashed: return "\x1b[4:5m";
  }
  return {};
}

std::string_view cssUnderlineStyle(Underline underline) {
  switch (underline) {
    case Underline::None: return {};
    case Underline::Single: return "text-decoration-style: solid;";
    case Underline::Double: return "text-decoration-style: double;";
    case Underline::Curly: return "text-decoration-style: wavy;";
    case Underline::Dotted: return "text-decoration-style: dotted;";
    case Underline::Dashed: return "text-decoration-style: dashed;";
  }
  return {};
}

// The separator goes between values only: 255, 128 and 0 with ";" give 255;128;0.
Expected<void, FormatError> writeDecimals(Sink& sink, std::string_view separator, std::array<uint8_t, 3> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i != 0) {
      if (auto w = sink.write(separator); !w) return w;
    }
    if (auto w = sink.writeDecimal(values[i]); !w) return w;
  }
  return {};
}

// All lines share one declaration, since a second one for the same property would replace the
// first. An underlined and struck style gives "text-decoration-line: underline line-through;".
Expected<void, FormatError> writeTextDecorationLine(Sink& sink, const Style& style) {
  const bool underline = style.underline() != Underline::None;
  const bool strike = style.has(style_flag::kStrikethrough);
  const bool overline = style.has(style_flag::kOverline);
  const bool blink = style.has(style_flag::kBlink);
  // Without this return a plain style would get a declaration with no value.
  if (!underline && !strike && !overline && !blink) return {};
  if (auto w = sink.write("text-decoration-line:"); !w) return w;
  if (underline) {
    if (auto w = sink.write(" underline"); !w) return w;
  }
  if (strike) {
    if (auto w = sink.write(" line-through"); !w) return w;
  }
  if (overline) {
    if (auto w = sink.write(" overline"); !w) return w;
  }
  if (blink) {
    if (auto w = sink.write(" blink"); !w) return w;
  }
  return sink.write(";");
}

// The style attribute stays open in double quotes until the last write, so no part written between
// may contain one. The inline display keeps the div from starting a new line.
Expected<void, FormatError> writeHtmlStyle(Sink& sink, const Style& style) {
  if (auto w = sink.write("<div style=\"display: inline;"); !w) return w;
  if (auto w = writeCssColor(sink, "color", style.fg_color); !w) return w;
  if (auto w = writeCssColor(sink, "background-color", style.bg_color); !w) return w;
  if (auto w = writeCssColor(sink, "text-decoration-color", style.underline_color); !w) return w;
  if (auto w = writeTextDecorationLine(sink, style); !w) return w;
  // Without an underline this is an empty write, which succeeds even on a full buffer.
  if (auto w = sink.write(cssUnderlineStyle(style.underline())); !w) return w;
  for (const FlagForm& f : kCssFlags) {
    if (!style.has(f.flag)) continue;
    if (auto w = sink.write(f.form); !w) return w;
  }
  return sink.write("\">");
}

}  // namespace

// Code 38 with palette entry 9 gives ESC[38;5;9m, and with the RGB colour 1, 2, 3 it gives
// ESC[38;2;1;2;3m. A tag that is neither None nor Palette is read as RGB.
Expected<void, FormatError> writeSgrColor(Sink& sink, uint16_t code, const StyleColor& color) {
  if (color.tag == ColorTag::None) return {};
  if (auto w = sink.write("\x1b["); !w) return w;
  if (auto w = sink.writeDecimal(code); !w) return w;
  if (color.tag == ColorTag::Palette) {
    if (auto w = sink.write(";5;"); !w) return w;
    if (auto w = sink.writeDecimal(color.palette); !w) return w;
  } else {
    if (auto w = sink.write(";2;"); !w) return w;
    if (auto w = writeDecimals(sink, ";", {color.rgb.r, color.rgb.g, color.rgb.b}); !w) return w;
  }
  return sink.write("m");
}

// Palette entry 9 as "color" gives "color: var(--vt-palette-9);". The page has to define that
// variable, as the block from writeHtmlPalette does.
Expected<void, FormatError> writeCssColor(Sink& sink, std::string_view property, const StyleColor& color) {
  if (color.tag == ColorTag::None) return {};
  if (auto w = sink.write(property); !w) return w;
  if (color.tag == ColorTag::Palette) {
    if (auto w = sink.write(": var(--vt-palette-"); !w) return w;
    if (auto w = sink.writeDecimal(color.palette); !w) return w;
  } else {
    if (auto w = sink.write(": rgb("); !w) return w;
    if (auto w = writeDecimals(sink, ", ", {color.rgb.r, color.rgb.g, color.rgb.b}); !w) return w;
  }
  // The parenthesis closes either var( or rgb(.
  return sink.write(");");
}

// The reset comes first because the later sequences only switch attributes on; without it, bold
// from the previous run would carry over. A default style is the reset alone.
Expected<void, FormatError> writeVtStyle(Sink& sink, const Style& style) {
  if (auto w = sink.write("\x1b[0m"); !w) return w;
  for (const FlagForm& f : kSgrFlags) {
    if (!style.has(f.flag)) continue;
    if (auto w = sink.write(f.form); !w) return w;
  }
  if (auto w = sink.write(sgrUnderline(style.underline())); !w) return w;
  if (auto w = writeSgrColor(sink, 38, style.fg_color); !w) return w;
  if (auto w = writeSgrColor(sink, 48, style.bg_color); !w) return w;
  return writeSgrColor(sink, 58, style.underline_color);
}

// Plain also takes the VT branch, so a caller producing plain text has to skip this call.
Expected<void, FormatError> openStyleRun(Format format, Sink& sink, const Style& style) {
  return format == Format::Html ? writeHtmlStyle(sink, style) : writeVtStyle(sink, style);
}

Expected<void, FormatError> closeStyleRun(Format format, Sink& sink) {
  switch (format) {
    case Format::Plain: return {};
    case Format::Html: return sink.write("</div>");
    case Format::Vt: return sink.write("\x1b[0m");
  }
  return sink.write("\x1b[0m");
}

}  // namespace tvt::formatter
