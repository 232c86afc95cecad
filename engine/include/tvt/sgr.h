/* Standalone SGR parser: load the parameters of one CSI ... m and step
 * through the rendition attributes they ask for.
 *
 * tvt_sgr_new; then tvt_sgr_set_params and tvt_sgr_next until it returns
 * false (tvt_sgr_reset starts the same list over); finally tvt_sgr_free. */
#ifndef TVT_SGR_H
#define TVT_SGR_H

#include "tvt/allocator.h"
#include "tvt/common.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvtSgrParser TvtSgrParser;

typedef int32_t TvtSgrAttributeTag;
enum {
  TVT_SGR_ATTR_UNSET = 0,
  TVT_SGR_ATTR_UNKNOWN = 1,
  TVT_SGR_ATTR_BOLD = 2,
  TVT_SGR_ATTR_RESET_BOLD = 3,
  TVT_SGR_ATTR_ITALIC = 4,
  TVT_SGR_ATTR_RESET_ITALIC = 5,
  TVT_SGR_ATTR_FAINT = 6,
  TVT_SGR_ATTR_UNDERLINE = 7,
  TVT_SGR_ATTR_UNDERLINE_COLOR = 8,
  TVT_SGR_ATTR_UNDERLINE_COLOR_256 = 9,
  TVT_SGR_ATTR_RESET_UNDERLINE_COLOR = 10,
  TVT_SGR_ATTR_OVERLINE = 11,
  TVT_SGR_ATTR_RESET_OVERLINE = 12,
  TVT_SGR_ATTR_BLINK = 13,
  TVT_SGR_ATTR_RESET_BLINK = 14,
  TVT_SGR_ATTR_INVERSE = 15,
  TVT_SGR_ATTR_RESET_INVERSE = 16,
  TVT_SGR_ATTR_INVISIBLE = 17,
  TVT_SGR_ATTR_RESET_INVISIBLE = 18,
  TVT_SGR_ATTR_STRIKETHROUGH = 19,
  TVT_SGR_ATTR_RESET_STRIKETHROUGH = 20,
  TVT_SGR_ATTR_DIRECT_COLOR_FG = 21,
  TVT_SGR_ATTR_DIRECT_COLOR_BG = 22,
  TVT_SGR_ATTR_BG_8 = 23,
  TVT_SGR_ATTR_FG_8 = 24,
  TVT_SGR_ATTR_RESET_FG = 25,
  TVT_SGR_ATTR_RESET_BG = 26,
  TVT_SGR_ATTR_BRIGHT_BG_8 = 27,
  TVT_SGR_ATTR_BRIGHT_FG_8 = 28,
  TVT_SGR_ATTR_BG_256 = 29,
  TVT_SGR_ATTR_FG_256 = 30
};

/* Underline styles of TVT_SGR_ATTR_UNDERLINE. */
enum {
  TVT_SGR_UNDERLINE_NONE = 0,
  TVT_SGR_UNDERLINE_SINGLE = 1,
  TVT_SGR_UNDERLINE_DOUBLE = 2,
  TVT_SGR_UNDERLINE_CURLY = 3,
  TVT_SGR_UNDERLINE_DOTTED = 4,
  TVT_SGR_UNDERLINE_DASHED = 5
};

/* Parameters without a meaning. Both lists point into the parser's copy and
 * stay valid until the next tvt_sgr_set_params or tvt_sgr_free. */
typedef struct TvtSgrUnknown {
  const uint16_t *full_ptr;
  uint64_t full_len;
  const uint16_t *partial_ptr;
  uint64_t partial_len;
} TvtSgrUnknown;

/* By tag: unknown; underline (a TVT_SGR_UNDERLINE_* style); rgb for
 * UNDERLINE_COLOR and DIRECT_COLOR_FG/BG; palette for UNDERLINE_COLOR_256,
 * BG_8, FG_8, BRIGHT_BG_8, BRIGHT_FG_8, BG_256, FG_256. Zero for the rest. */
typedef union TvtSgrAttributeValue {
  TvtSgrUnknown unknown;
  int32_t underline;
  TvtColorRgb rgb;
  uint8_t palette;
  uint64_t reserved[8];
} TvtSgrAttributeValue;

typedef struct TvtSgrAttribute {
  TvtSgrAttributeTag tag;
  TvtSgrAttributeValue value;
} TvtSgrAttribute;

/* allocator may be null (the C heap). TVT_OUT_OF_MEMORY leaves out untouched. */
TVT_API TvtResult tvt_sgr_new(const TvtAllocator *allocator, TvtSgrParser **out);
/* null is ignored. */
TVT_API void tvt_sgr_free(TvtSgrParser *parser);
/* Decodes the loaded list again from its start. null is ignored. */
TVT_API void tvt_sgr_reset(TvtSgrParser *parser);
/* Copies len parameters. separators is null or len bytes, ':' marking the
 * parameter as followed by a colon; at most 24 of them. Returns
 * TVT_OUT_OF_MEMORY (parser unchanged) or TVT_INVALID_VALUE (null parser, null
 * params with a length, or separators for more than 24 parameters, in which
 * case the parameters are loaded without marks). */
TVT_API TvtResult tvt_sgr_set_params(TvtSgrParser *parser, const uint16_t *params,
                                     const char *separators, size_t len);
/* Writes the next attribute into out and returns true; false (out untouched)
 * for a null parser or when the list is exhausted. */
TVT_API bool tvt_sgr_next(TvtSgrParser *parser, TvtSgrAttribute *out);

/* For hosts that cannot read the record's union directly. */
TVT_API TvtSgrAttributeTag tvt_sgr_attr_kind(TvtSgrAttribute attribute);
TVT_API TvtSgrAttributeValue *tvt_sgr_attr_payload(TvtSgrAttribute *attribute);
/* The list's length; its pointer is stored through out unless out is null.
 * Meaningful only for TVT_SGR_ATTR_UNKNOWN. */
TVT_API size_t tvt_sgr_attr_full_params(const uint16_t **out, TvtSgrUnknown unknown);
TVT_API size_t tvt_sgr_attr_partial_params(const uint16_t **out, TvtSgrUnknown unknown);

#ifdef __cplusplus
}
#endif

#endif
