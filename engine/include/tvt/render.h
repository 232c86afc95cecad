/* Render snapshot records. */
#ifndef TVT_RENDER_H
#define TVT_RENDER_H

#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
