/* Read-only views of a screen's kitty graphics image store: its images and
 * a placement iterator with the geometry of each placement. The store comes
 * from tvt_terminal_get(TVT_TERMINAL_DATA_KITTY_GRAPHICS) and, like every
 * image and placement read through it, is valid until the terminal next
 * changes. */
#ifndef TVT_KITTY_GRAPHICS_H
#define TVT_KITTY_GRAPHICS_H

#include "tvt/allocator.h"
#include "tvt/common.h"
#include "tvt/terminal.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvtKittyGraphics TvtKittyGraphics;
typedef struct TvtKittyGraphicsImage TvtKittyGraphicsImage;
typedef struct TvtKittyGraphicsPlacementIterator TvtKittyGraphicsPlacementIterator;

typedef enum TvtKittyGraphicsData {
  TVT_KITTY_GRAPHICS_DATA_INVALID = 0,
  /* out: TvtKittyGraphicsPlacementIterator** whose iterator is pointed at
   * the store's placements, before the first */
  TVT_KITTY_GRAPHICS_DATA_PLACEMENT_ITERATOR = 1
} TvtKittyGraphicsData;

typedef enum TvtKittyGraphicsImageData {
  TVT_KITTY_IMAGE_DATA_INVALID = 0,
  TVT_KITTY_IMAGE_DATA_ID = 1,          /* uint32_t */
  TVT_KITTY_IMAGE_DATA_NUMBER = 2,      /* uint32_t */
  TVT_KITTY_IMAGE_DATA_WIDTH = 3,       /* uint32_t */
  TVT_KITTY_IMAGE_DATA_HEIGHT = 4,      /* uint32_t */
  TVT_KITTY_IMAGE_DATA_FORMAT = 5,      /* uint32_t: 0 RGB, 1 RGBA, 2 PNG, 3 grey+alpha, 4 grey */
  TVT_KITTY_IMAGE_DATA_COMPRESSION = 6, /* uint32_t: 0 none, 1 zlib */
  TVT_KITTY_IMAGE_DATA_DATA_PTR = 7,    /* const uint8_t* */
  TVT_KITTY_IMAGE_DATA_DATA_LEN = 8     /* uint64_t */
} TvtKittyGraphicsImageData;

typedef enum TvtKittyPlacementIteratorOption {
  TVT_KITTY_PLACEMENT_ITERATOR_OPT_LAYER = 0 /* int32_t, a TvtKittyPlacementLayer */
} TvtKittyPlacementIteratorOption;

typedef enum TvtKittyPlacementLayer {
  TVT_KITTY_PLACEMENT_LAYER_ALL = 0,
  TVT_KITTY_PLACEMENT_LAYER_BELOW_BACKGROUND = 1, /* z below -1073741824 */
  TVT_KITTY_PLACEMENT_LAYER_BELOW_TEXT = 2,       /* z from -1073741824 to -1 */
  TVT_KITTY_PLACEMENT_LAYER_ABOVE_TEXT = 3        /* z of 0 and above */
} TvtKittyPlacementLayer;

typedef enum TvtKittyGraphicsPlacementData {
  TVT_KITTY_PLACEMENT_DATA_INVALID = 0,
  TVT_KITTY_PLACEMENT_DATA_IMAGE_ID = 1,      /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_PLACEMENT_ID = 2,  /* uint32_t; 0 for one the program did not number */
  TVT_KITTY_PLACEMENT_DATA_IS_VIRTUAL = 3,    /* bool */
  TVT_KITTY_PLACEMENT_DATA_X_OFFSET = 4,      /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_Y_OFFSET = 5,      /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_SOURCE_X = 6,      /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_SOURCE_Y = 7,      /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_SOURCE_WIDTH = 8,  /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_SOURCE_HEIGHT = 9, /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_COLUMNS = 10,      /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_ROWS = 11,         /* uint32_t */
  TVT_KITTY_PLACEMENT_DATA_Z = 12             /* int32_t */
} TvtKittyGraphicsPlacementData;

/* Extensible output: size must be at least 56. */
typedef struct TvtKittyGraphicsPlacementRenderInfo {
  uint64_t size;
  uint32_t pixel_width;
  uint32_t pixel_height;
  uint32_t grid_columns;
  uint32_t grid_rows;
  int32_t viewport_col;
  int32_t viewport_row; /* negative when the top lies above the viewport */
  bool visible;
  uint32_t source_x;
  uint32_t source_y;
  uint32_t source_width;
  uint32_t source_height;
} TvtKittyGraphicsPlacementRenderInfo;

TVT_API TvtResult tvt_kitty_graphics_get(const TvtKittyGraphics *store, TvtKittyGraphicsData key, void *out);
/* Null when the store has no image with that id. */
TVT_API const TvtKittyGraphicsImage *tvt_kitty_graphics_image(const TvtKittyGraphics *store, uint32_t image_id);
TVT_API TvtResult tvt_kitty_graphics_image_get(const TvtKittyGraphicsImage *image, TvtKittyGraphicsImageData key,
                                               void *out);
TVT_API TvtResult tvt_kitty_graphics_image_get_multi(const TvtKittyGraphicsImage *image, size_t count,
                                                     const TvtKittyGraphicsImageData *keys, void *const *outs,
                                                     size_t *out_index);

TVT_API TvtResult tvt_kitty_graphics_placement_iterator_new(const TvtAllocator *allocator,
                                                            TvtKittyGraphicsPlacementIterator **out);
TVT_API void tvt_kitty_graphics_placement_iterator_free(TvtKittyGraphicsPlacementIterator *iterator);
TVT_API TvtResult tvt_kitty_graphics_placement_iterator_set(TvtKittyGraphicsPlacementIterator *iterator,
                                                            TvtKittyPlacementIteratorOption option,
                                                            const int32_t *value);
/* Advances to the next placement the layer filter passes; false at the end. */
TVT_API bool tvt_kitty_graphics_placement_next(TvtKittyGraphicsPlacementIterator *iterator);
/* From the current placement; TVT_INVALID_VALUE without one. */
TVT_API TvtResult tvt_kitty_graphics_placement_get(const TvtKittyGraphicsPlacementIterator *iterator,
                                                   TvtKittyGraphicsPlacementData key, void *out);
TVT_API TvtResult tvt_kitty_graphics_placement_get_multi(const TvtKittyGraphicsPlacementIterator *iterator,
                                                         size_t count, const TvtKittyGraphicsPlacementData *keys,
                                                         void *const *outs, size_t *out_index);

/* Geometry of the current placement of image on terminal. */
/* The covered cells as a rectangle; TVT_NO_VALUE for a virtual placement. */
TVT_API TvtResult tvt_kitty_graphics_placement_grid_ref(const TvtKittyGraphicsPlacementIterator *iterator,
                                                        const TvtKittyGraphicsImage *image,
                                                        const TvtTerminal *terminal, TvtSelection *out);
TVT_API TvtResult tvt_kitty_graphics_placement_pixel_size(const TvtKittyGraphicsPlacementIterator *iterator,
                                                          const TvtKittyGraphicsImage *image,
                                                          const TvtTerminal *terminal, uint32_t *out_width,
                                                          uint32_t *out_height);
TVT_API TvtResult tvt_kitty_graphics_placement_grid_size(const TvtKittyGraphicsPlacementIterator *iterator,
                                                         const TvtKittyGraphicsImage *image,
                                                         const TvtTerminal *terminal, uint32_t *out_columns,
                                                         uint32_t *out_rows);
/* The top-left cell in viewport coordinates; TVT_NO_VALUE when the
 * placement is virtual or shows no row in the viewport. */
TVT_API TvtResult tvt_kitty_graphics_placement_viewport_pos(const TvtKittyGraphicsPlacementIterator *iterator,
                                                            const TvtKittyGraphicsImage *image,
                                                            const TvtTerminal *terminal, int32_t *out_col,
                                                            int32_t *out_row);
TVT_API TvtResult tvt_kitty_graphics_placement_source_rect(const TvtKittyGraphicsPlacementIterator *iterator,
                                                           const TvtKittyGraphicsImage *image, uint32_t *out_x,
                                                           uint32_t *out_y, uint32_t *out_width,
                                                           uint32_t *out_height);
TVT_API TvtResult tvt_kitty_graphics_placement_render_info(const TvtKittyGraphicsPlacementIterator *iterator,
                                                           const TvtKittyGraphicsImage *image,
                                                           const TvtTerminal *terminal,
                                                           TvtKittyGraphicsPlacementRenderInfo *out);

#ifdef __cplusplus
}
#endif

#endif
