/* A C11 host's view of the interface: the headers compile under
 * -std=c11 -pedantic -Werror and every shared record has the layout the
 * engine was built with. Also calls a few entry points through the shared
 * library to prove the C linkage. */
#include <string.h>

#include "capi/record_asserts.h"
#include "tvt/tvt.h"

int main(void) {
  TvtString version;
  TvtColorRgb color = {1, 2, 3};
  uint8_t r = 0, g = 0, b = 0;
  const char *json = tvt_type_json();

  if (tvt_build_info(TVT_BUILD_INFO_VERSION_STRING, &version) != TVT_SUCCESS) return 1;
  if (version.len != 9 || memcmp(version.ptr, "0.1.0-dev", 9) != 0) return 2;
  tvt_color_rgb_get(color, &r, &g, &b);
  if (r != 1 || g != 2 || b != 3) return 3;
  if (json == NULL || json[0] != '{') return 4;
  return 0;
}
