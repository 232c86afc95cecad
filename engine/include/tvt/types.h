/* Records shared by many entry points: points, strings, colours, styles,
 * grid references and selections. */
#ifndef TVT_TYPES_H
#define TVT_TYPES_H

#include "tvt/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The coordinate space a point is counted in. */
typedef enum TvtPointTag {
  TVT_POINT_TAG_ACTIVE = 0,   /* the bottom rows, where the cursor lives */
  TVT_POINT_TAG_VIEWPORT = 1, /* the rows currently shown */
  TVT_POINT_TAG_SCREEN = 2,   /* all rows, scrollback first */
  TVT_POINT_TAG_HISTORY = 3   /* the scrollback rows, counted from the top */
} TvtPointTag;

typedef struct TvtPointCoordinate {
  uint16_t x;
  uint32_t y;
} TvtPointCoordinate;

typedef union TvtPointValue {
  TvtPointCoordinate coordinate;
  uint64_t reserved[2];
} TvtPointValue;

typedef struct TvtPoint {
  TvtPointTag tag;
  TvtPointValue value;
} TvtPoint;

/* Bytes with a length, not NUL-terminated. Strings a getter returns are
 * borrowed from the object and valid until it next changes. */
typedef struct TvtString {
  const uint8_t *ptr;
  uint64_t len;
} TvtString;

typedef struct TvtColorRgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
} TvtColorRgb;

typedef enum TvtStyleColorTag {
  TVT_STYLE_COLOR_NONE = 0,
  TVT_STYLE_COLOR_PALETTE = 1,
  TVT_STYLE_COLOR_RGB = 2
} TvtStyleColorTag;

typedef union TvtStyleColorValue {
  uint8_t palette;
  TvtColorRgb rgb;
  uint64_t reserved;
} TvtStyleColorValue;

typedef struct TvtStyleColor {
  TvtStyleColorTag tag;
  TvtStyleColorValue value;
} TvtStyleColor;

/* Extensible: size is the byte count of the record the caller knows. */
typedef struct TvtStyle {
  uint64_t size;
  TvtStyleColor fg_color;
  TvtStyleColor bg_color;
  TvtStyleColor underline_color;
  bool bold;
  bool italic;
  bool faint;
  bool blink;
  bool inverse;
  bool invisible;
  bool strikethrough;
  bool overline;
  int32_t underline;
} TvtStyle;

/* One cell: the page that holds it and the column and row within it. Valid
 * until the terminal next changes. */
typedef struct TvtGridRef {
  uint64_t size;
  void *node;
  uint16_t x;
  uint16_t y;
} TvtGridRef;

typedef struct TvtSelection {
  uint64_t size;
  TvtGridRef start;
  TvtGridRef end;
  bool rectangle;
} TvtSelection;

/* Splits a colour into its three bytes; null out-pointers are skipped. */
TVT_API void tvt_color_rgb_get(TvtColorRgb color, uint8_t *r, uint8_t *g, uint8_t *b);

#ifdef __cplusplus
}
#endif

#endif
