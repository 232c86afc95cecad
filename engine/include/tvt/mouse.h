/* Mouse records: a pointer position and the surface geometry the mouse
 * encoder maps positions through. */
#ifndef TVT_MOUSE_H
#define TVT_MOUSE_H

#include "tvt/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Surface pixels. */
typedef struct TvtMousePosition {
  float x;
  float y;
} TvtMousePosition;

/* Extensible; every length in pixels. */
typedef struct TvtMouseEncoderSize {
  uint64_t size;
  uint32_t screen_width;
  uint32_t screen_height;
  uint32_t cell_width;
  uint32_t cell_height;
  uint32_t padding_top;
  uint32_t padding_bottom;
  uint32_t padding_right;
  uint32_t padding_left;
} TvtMouseEncoderSize;

#ifdef __cplusplus
}
#endif

#endif
