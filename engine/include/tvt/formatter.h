/* The formatter: a terminal's active screen as plain text, VT (text with the
 * escape sequences that recreate its styles and, on request, more terminal
 * state) or HTML (an inline-styled fragment). */
#ifndef TVT_FORMATTER_H
#define TVT_FORMATTER_H

#include "tvt/allocator.h"
#include "tvt/terminal.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TvtFormatterFormat {
  TVT_FORMATTER_FORMAT_PLAIN = 0,
  TVT_FORMATTER_FORMAT_VT = 1,
  TVT_FORMATTER_FORMAT_HTML = 2
} TvtFormatterFormat;

/* Screen state written with the content (VT form). */
typedef struct TvtFormatterScreenExtra {
  uint64_t size;
  bool cursor;
  bool style;
  bool hyperlink;
  bool protection;
  bool kitty_keyboard;
  bool charsets;
} TvtFormatterScreenExtra;

/* Terminal state written with the content. */
typedef struct TvtFormatterTerminalExtra {
  uint64_t size;
  bool palette;
  bool modes;
  bool scrolling_region;
  bool tabstops;
  bool pwd;
  bool keyboard;
  TvtFormatterScreenExtra screen;
} TvtFormatterTerminalExtra;

typedef struct TvtFormatterTerminalOptions {
  uint64_t size;
  TvtFormatterFormat emit;
  bool unwrap;
  bool trim;
  TvtFormatterTerminalExtra extra;
  const TvtSelection *selection; /* null: the whole screen store */
} TvtFormatterTerminalOptions;

typedef struct TvtFormatter TvtFormatter;

/* Makes a formatter over terminal, which must outlive it. A selection is
 * copied; its pages must still be in the active screen whenever output is
 * asked for, or the output call gives TVT_INVALID_VALUE. Gives
 * TVT_INVALID_VALUE for a null terminal, an emit value outside the three
 * formats or a selection with a null node, TVT_OUT_OF_MEMORY when the
 * allocation fails; *out is null then. */
TVT_API TvtResult tvt_formatter_terminal_new(const TvtAllocator *allocator, TvtFormatter **out,
                                             TvtTerminal *terminal, TvtFormatterTerminalOptions options);

/* Writes the output into buf (null counts as capacity 0) and stores its
 * length. When it does not fit: TVT_OUT_OF_SPACE with the needed length
 * stored, and the buffer's content unspecified. */
TVT_API TvtResult tvt_formatter_format_buf(const TvtFormatter *formatter, uint8_t *buf, size_t capacity,
                                           size_t *out_len);

/* Writes the output into a buffer allocated through allocator (null: the
 * default), which the host releases with tvt_free(allocator, *out, *out_len).
 * No terminating NUL; an empty output has length 0 and a pointer that must
 * not be read. */
TVT_API TvtResult tvt_formatter_format_alloc(const TvtFormatter *formatter, const TvtAllocator *allocator,
                                             uint8_t **out, size_t *out_len);

/* Null is ignored; the terminal is not touched. */
TVT_API void tvt_formatter_free(TvtFormatter *formatter);

#ifdef __cplusplus
}
#endif

#endif
