/* The render snapshot: a host-owned copy of what a terminal shows (rows of
 * cells with their graphemes and styles, the cursor, the colours and the
 * palette) that tvt_render_state_update refreshes, copying only the rows
 * that changed. The host walks the rows with a row iterator and each row's
 * cells with a row-cells object; both borrow the snapshot's memory and must
 * be pointed again after every update. */
#ifndef TVT_RENDER_H
#define TVT_RENDER_H

#include "tvt/allocator.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvtTerminal TvtTerminal;
typedef struct TvtRenderState TvtRenderState;
typedef struct TvtRenderStateRowIterator TvtRenderStateRowIterator;
typedef struct TvtRenderStateRowCells TvtRenderStateRowCells;

/* Versioned output: the caller sets size and the engine fills only the
 * fields (and palette entries) that end within it. */
typedef struct TvtRenderStateColors {
  uint64_t size;
  TvtColorRgb background;
  TvtColorRgb foreground;
  TvtColorRgb cursor;
  bool cursor_has_value;
  TvtColorRgb palette[256];
} TvtRenderStateColors;

/* How much changed since the host last lowered the level. */
typedef int32_t TvtRenderStateDirty;
enum {
  TVT_RENDER_STATE_DIRTY_FALSE = 0,
  TVT_RENDER_STATE_DIRTY_PARTIAL = 1, /* some rows were copied again */
  TVT_RENDER_STATE_DIRTY_FULL = 2     /* everything must be redrawn */
};

typedef int32_t TvtRenderStateCursorVisualStyle;
enum {
  TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BAR = 0,
  TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK = 1,
  TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_UNDERLINE = 2,
  TVT_RENDER_STATE_CURSOR_VISUAL_STYLE_BLOCK_HOLLOW = 3
};

/* Keys of tvt_render_state_get; the out type follows each name. Absent
 * values (cursor colour, cursor outside the viewport) give
 * TVT_INVALID_VALUE. */
typedef int32_t TvtRenderStateData;
enum {
  TVT_RENDER_STATE_DATA_COLS = 1,                      /* uint16_t */
  TVT_RENDER_STATE_DATA_ROWS = 2,                      /* uint16_t */
  TVT_RENDER_STATE_DATA_DIRTY = 3,                     /* TvtRenderStateDirty */
  TVT_RENDER_STATE_DATA_ROW_ITERATOR = 4,              /* TvtRenderStateRowIterator*: points it at the rows */
  TVT_RENDER_STATE_DATA_COLOR_BACKGROUND = 5,          /* TvtColorRgb */
  TVT_RENDER_STATE_DATA_COLOR_FOREGROUND = 6,          /* TvtColorRgb */
  TVT_RENDER_STATE_DATA_COLOR_CURSOR = 7,              /* TvtColorRgb */
  TVT_RENDER_STATE_DATA_COLOR_CURSOR_HAS_VALUE = 8,    /* bool */
  TVT_RENDER_STATE_DATA_COLOR_PALETTE = 9,             /* TvtColorRgb[256] */
  TVT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE = 10,      /* TvtRenderStateCursorVisualStyle */
  TVT_RENDER_STATE_DATA_CURSOR_VISIBLE = 11,           /* bool */
  TVT_RENDER_STATE_DATA_CURSOR_BLINKING = 12,          /* bool */
  TVT_RENDER_STATE_DATA_CURSOR_PASSWORD_INPUT = 13,    /* bool */
  TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_HAS_VALUE = 14, /* bool */
  TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X = 15,        /* uint16_t */
  TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y = 16,        /* uint16_t: index among the snapshot's rows */
  TVT_RENDER_STATE_DATA_CURSOR_VIEWPORT_WIDE_TAIL = 17 /* bool */
};

typedef int32_t TvtRenderStateOption;
enum { TVT_RENDER_STATE_OPT_DIRTY = 0 /* TvtRenderStateDirty */ };

/* Keys of tvt_render_state_row_get, read from the iterator's current row. */
typedef int32_t TvtRenderStateRowData;
enum {
  TVT_RENDER_STATE_ROW_DATA_DIRTY = 1, /* bool */
  TVT_RENDER_STATE_ROW_DATA_RAW = 2,   /* uint64_t row word */
  TVT_RENDER_STATE_ROW_DATA_CELLS = 3  /* TvtRenderStateRowCells*: points it at the row's cells */
};

typedef int32_t TvtRenderStateRowOption;
enum { TVT_RENDER_STATE_ROW_OPT_DIRTY = 0 /* bool */ };

/* Keys of tvt_render_state_row_cells_get, read from the current cell. */
typedef int32_t TvtRenderStateRowCellsData;
enum {
  TVT_RENDER_STATE_ROW_CELLS_DATA_RAW = 1,           /* uint64_t cell word */
  TVT_RENDER_STATE_ROW_CELLS_DATA_STYLE = 2,         /* TvtStyle, size written as 72 */
  TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_LEN = 3, /* uint32_t: 0 without text */
  TVT_RENDER_STATE_ROW_CELLS_DATA_GRAPHEMES_BUF = 4, /* uint32_t[GRAPHEMES_LEN] */
  TVT_RENDER_STATE_ROW_CELLS_DATA_BG_COLOR = 5,      /* TvtColorRgb */
  TVT_RENDER_STATE_ROW_CELLS_DATA_FG_COLOR = 6       /* TvtColorRgb */
};

/* A new, empty snapshot; the first update is a full redraw. */
TVT_API TvtResult tvt_render_state_new(const TvtAllocator *allocator, TvtRenderState **out);
TVT_API void tvt_render_state_free(TvtRenderState *state);
/* TVT_OUT_OF_MEMORY leaves a snapshot that can still be read and freed; the
 * next update then redraws in full. */
TVT_API TvtResult tvt_render_state_update(TvtRenderState *state, TvtTerminal *terminal);
TVT_API TvtResult tvt_render_state_get(const TvtRenderState *state, TvtRenderStateData key, void *out);
TVT_API TvtResult tvt_render_state_get_multi(const TvtRenderState *state, size_t count,
                                             const TvtRenderStateData *keys, void *const *outs,
                                             size_t *out_index);
TVT_API TvtResult tvt_render_state_set(TvtRenderState *state, TvtRenderStateOption option, const void *value);
TVT_API TvtResult tvt_render_state_colors_get(const TvtRenderState *state, TvtRenderStateColors *out);

TVT_API TvtResult tvt_render_state_row_iterator_new(const TvtAllocator *allocator,
                                                    TvtRenderStateRowIterator **out);
TVT_API void tvt_render_state_row_iterator_free(TvtRenderStateRowIterator *iterator);
/* Moves to the next row; false at the end, where the position stays. */
TVT_API bool tvt_render_state_row_iterator_next(TvtRenderStateRowIterator *iterator);
TVT_API TvtResult tvt_render_state_row_get(const TvtRenderStateRowIterator *iterator, TvtRenderStateRowData key,
                                           void *out);
TVT_API TvtResult tvt_render_state_row_get_multi(const TvtRenderStateRowIterator *iterator, size_t count,
                                                 const TvtRenderStateRowData *keys, void *const *outs,
                                                 size_t *out_index);
TVT_API TvtResult tvt_render_state_row_set(TvtRenderStateRowIterator *iterator, TvtRenderStateRowOption option,
                                           const void *value);

TVT_API TvtResult tvt_render_state_row_cells_new(const TvtAllocator *allocator, TvtRenderStateRowCells **out);
TVT_API void tvt_render_state_row_cells_free(TvtRenderStateRowCells *cells);
/* Moves to the next cell; false at the end, where the position stays. */
TVT_API bool tvt_render_state_row_cells_next(TvtRenderStateRowCells *cells);
/* Makes column x current; TVT_INVALID_VALUE when x is not below the count. */
TVT_API TvtResult tvt_render_state_row_cells_select(TvtRenderStateRowCells *cells, uint16_t x);
TVT_API TvtResult tvt_render_state_row_cells_get(const TvtRenderStateRowCells *cells,
                                                 TvtRenderStateRowCellsData key, void *out);
TVT_API TvtResult tvt_render_state_row_cells_get_multi(const TvtRenderStateRowCells *cells, size_t count,
                                                       const TvtRenderStateRowCellsData *keys,
                                                       void *const *outs, size_t *out_index);

#ifdef __cplusplus
}
#endif

#endif
