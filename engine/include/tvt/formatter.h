/* Formatter options: what form the screen is written in and which extra
 * terminal state goes with it. */
#ifndef TVT_FORMATTER_H
#define TVT_FORMATTER_H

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

#ifdef __cplusplus
}
#endif

#endif
