/* Single cells of a terminal: grid references and their accessors, and the
 * decoders of raw cell and row words. */
#ifndef TVT_GRID_H
#define TVT_GRID_H

#include "tvt/common.h"
#include "tvt/terminal.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resolves a point of its coordinate space to the cell it names. Invalid
 * value when the point lies outside the space; a null out only validates.
 * The reference is written whole, with size 24. */
TVT_API TvtResult tvt_terminal_grid_ref(const TvtTerminal *terminal, TvtPoint point, TvtGridRef *out);

/* A reference is checked against the terminal's active screen before use:
 * one whose page has left the screen (pruned scrollback, resize, reset,
 * screen switch) or whose row or column no longer exists in it gives
 * TVT_INVALID_VALUE, never a read of released memory. */

/* The cell's point in the space of tag; TVT_NO_VALUE when the cell lies
 * outside it. A null out only validates. */
TVT_API TvtResult tvt_terminal_point_from_grid_ref(const TvtTerminal *terminal, const TvtGridRef *ref,
                                                   TvtPointTag tag, TvtPointCoordinate *out);
/* The raw cell and row words; a null out only validates. */
TVT_API TvtResult tvt_grid_ref_cell(const TvtTerminal *terminal, const TvtGridRef *ref, uint64_t *out);
TVT_API TvtResult tvt_grid_ref_row(const TvtTerminal *terminal, const TvtGridRef *ref, uint64_t *out);
/* The cell's code points, base first; 0 of them for a cell without text.
 * TVT_OUT_OF_SPACE with the count needed when buf is null or too small. */
TVT_API TvtResult tvt_grid_ref_graphemes(const TvtTerminal *terminal, const TvtGridRef *ref, uint32_t *buf,
                                         size_t capacity, size_t *out_len);
/* The cell's hyperlink URI bytes, not NUL-terminated; length 0 for a cell
 * without a hyperlink. TVT_OUT_OF_SPACE with the length needed when buf is
 * null or too small. */
TVT_API TvtResult tvt_grid_ref_hyperlink_uri(const TvtTerminal *terminal, const TvtGridRef *ref, uint8_t *buf,
                                             size_t capacity, size_t *out_len);
/* The cell's style, the default one for an unstyled cell; a null out only
 * validates. */
TVT_API TvtResult tvt_grid_ref_style(const TvtTerminal *terminal, const TvtGridRef *ref, TvtStyle *out);

/* Fields of a raw cell word; the comment names the type out points at. */
typedef enum TvtCellData {
  TVT_CELL_DATA_INVALID = 0,
  TVT_CELL_DATA_CODEPOINT = 1,        /* uint32_t; 0 for a background-only cell */
  TVT_CELL_DATA_CONTENT_TAG = 2,      /* int32_t: 0 code point, 1 with grapheme, 2 bg palette, 3 bg RGB */
  TVT_CELL_DATA_WIDE = 3,             /* int32_t: 0 narrow, 1 wide, 2 spacer tail, 3 spacer head */
  TVT_CELL_DATA_HAS_TEXT = 4,         /* bool */
  TVT_CELL_DATA_HAS_STYLING = 5,      /* bool */
  TVT_CELL_DATA_STYLE_ID = 6,         /* uint16_t */
  TVT_CELL_DATA_HAS_HYPERLINK = 7,    /* bool */
  TVT_CELL_DATA_PROTECTED = 8,        /* bool */
  TVT_CELL_DATA_SEMANTIC_CONTENT = 9, /* int32_t */
  TVT_CELL_DATA_COLOR_PALETTE = 10,   /* uint8_t, for content tag 2 */
  TVT_CELL_DATA_COLOR_RGB = 11        /* TvtColorRgb, for content tag 3 */
} TvtCellData;

/* Fields of a raw row word; bools except SEMANTIC_PROMPT (int32_t). */
typedef enum TvtRowData {
  TVT_ROW_DATA_INVALID = 0,
  TVT_ROW_DATA_WRAP = 1,
  TVT_ROW_DATA_WRAP_CONTINUATION = 2,
  TVT_ROW_DATA_GRAPHEME = 3,
  TVT_ROW_DATA_STYLED = 4,
  TVT_ROW_DATA_HYPERLINK = 5,
  TVT_ROW_DATA_SEMANTIC_PROMPT = 6,
  TVT_ROW_DATA_KITTY_VIRTUAL_PLACEHOLDER = 7,
  TVT_ROW_DATA_DIRTY = 8
} TvtRowData;

TVT_API TvtResult tvt_cell_get(uint64_t cell, TvtCellData key, void *out);
TVT_API TvtResult tvt_cell_get_multi(uint64_t cell, size_t count, const TvtCellData *keys, void *const *outs,
                                     size_t *out_index);
TVT_API TvtResult tvt_row_get(uint64_t row, TvtRowData key, void *out);
TVT_API TvtResult tvt_row_get_multi(uint64_t row, size_t count, const TvtRowData *keys, void *const *outs,
                                    size_t *out_index);

#ifdef __cplusplus
}
#endif

#endif
