/* The standalone SGR parser used from plain C11, as a host would. */
#include <stdio.h>
#include <string.h>

#include "tvt/tvt.h"

/* CHECK counts a failure and carries on, so one run can report several; main() turns the count
   into the exit status. */
static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

/* Hosts compile this layout into their own code, so a change must stop the build. */
_Static_assert(sizeof(TvtSgrAttribute) == 72, "TvtSgrAttribute size");
_Static_assert(offsetof(TvtSgrAttribute, value) == 8, "TvtSgrAttribute value offset");

/* Fails each allocation request, to drive the out-of-memory path of tvt_sgr_new(). */
static void *refuse(void *ctx, size_t len, uint8_t alignment, uintptr_t ret) {
  (void)ctx, (void)len, (void)alignment, (void)ret;
  return NULL;
}

int main(void) {
  TvtSgrParser *parser = NULL;
  CHECK(tvt_sgr_new(NULL, &parser) == TVT_SUCCESS);
  CHECK(parser != NULL);

  const uint16_t params[] = {1, 38, 2, 10, 20, 30, 4, 3, 97, 26};
  /* The only colon, at index 6, follows the 4 and makes 4:3 a curly underline. */
  const char seps[] = ";;;;;;:;;;";
  CHECK(tvt_sgr_set_params(parser, params, seps, 10) == TVT_SUCCESS);
  TvtSgrAttribute a;
  CHECK(tvt_sgr_next(parser, &a) && a.tag == TVT_SGR_ATTR_BOLD);
  CHECK(tvt_sgr_next(parser, &a) && a.tag == TVT_SGR_ATTR_DIRECT_COLOR_FG);
  CHECK(a.value.rgb.r == 10 && a.value.rgb.g == 20 && a.value.rgb.b == 30);
  CHECK(tvt_sgr_next(parser, &a) && a.tag == TVT_SGR_ATTR_UNDERLINE);
  CHECK(a.value.underline == TVT_SGR_UNDERLINE_CURLY);
  CHECK(tvt_sgr_next(parser, &a) && a.tag == TVT_SGR_ATTR_BRIGHT_FG_8);
  /* 97 is the last bright foreground code: 97 - 90 + 8 = 15. */
  CHECK(a.value.palette == 15);
  CHECK(tvt_sgr_next(parser, &a) && tvt_sgr_attr_kind(a) == TVT_SGR_ATTR_UNKNOWN);
  const uint16_t *partial = NULL;
  CHECK(tvt_sgr_attr_partial_params(&partial, tvt_sgr_attr_payload(&a)->unknown) == 1);
  CHECK(partial != NULL && partial[0] == 26);
  /* The full list counts all ten values, although only the last one was unknown. */
  CHECK(tvt_sgr_attr_full_params(NULL, a.value.unknown) == 10);
  CHECK(!tvt_sgr_next(parser, &a));

  tvt_sgr_reset(parser);
  CHECK(tvt_sgr_next(parser, &a) && a.tag == TVT_SGR_ATTR_BOLD);
  tvt_sgr_free(parser);
  tvt_sgr_free(NULL);

  /* The other entries can be null: the first request is refused, so no block exists for them to
     handle. */
  const TvtAllocatorVtable vtable = {refuse, NULL, NULL, NULL};
  const TvtAllocator failing = {NULL, &vtable};
  TvtSgrParser *refused = NULL;
  CHECK(tvt_sgr_new(&failing, &refused) == TVT_OUT_OF_MEMORY);
  /* A failed creation must leave the output pointer as it was. */
  CHECK(refused == NULL);

  return failures == 0 ? 0 : 1;
}
