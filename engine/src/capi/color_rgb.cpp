/*
 * Unpacks a colour passed by value, testing each out-pointer separately.
 */
#include "tvt/types.h"

extern "C" TVT_API void tvt_color_rgb_get(TvtColorRgb color, uint8_t* r, uint8_t* g, uint8_t* b) {
  if (r) *r = color.r;
  if (g) *g = color.g;
  if (b) *b = color.b;
}
