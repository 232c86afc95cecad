/* The standalone OSC parser used from plain C11, as a host would. */
#include <stdio.h>
#include <string.h>

#include "tvt/osc.h"

/* Counts failed checks; its address also serves as the marker pointer in the out-of-memory check. */
static int failures = 0;

/* Records a failure and carries on, so one run reports several. The do/while wrapper makes the
   macro a single statement, usable in an unbraced if. */
#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

static void *refuse(void *ctx, size_t len, uint8_t alignment, uintptr_t ret) {
  (void)ctx, (void)len, (void)alignment, (void)ret;
  return NULL;
}

static void feed(TvtOscParser *parser, const char *bytes) {
  /* Stops at the first NUL, so a zero byte cannot be fed through this helper. */
  for (const char *p = bytes; *p; ++p) tvt_osc_next(parser, (uint8_t)*p);
}

int main(void) {
  TvtOscParser *parser = NULL;
  CHECK(tvt_osc_new(NULL, &parser) == TVT_SUCCESS);
  CHECK(parser != NULL);

  feed(parser, "0;hello");
  TvtOscCommand *command = tvt_osc_end(parser, 0x07);
  CHECK(tvt_osc_command_type(command) == TVT_OSC_COMMAND_CHANGE_WINDOW_TITLE);
  const char *title = NULL;
  CHECK(tvt_osc_command_data(command, TVT_OSC_DATA_WINDOW_TITLE, &title));
  CHECK(title != NULL && strcmp(title, "hello") == 0);

  tvt_osc_reset(parser);
  /* The title parsed above must not survive the reset: with no new bytes there is no command. */
  CHECK(tvt_osc_end(parser, 0x07) == NULL);
  CHECK(tvt_osc_command_type(NULL) == TVT_OSC_COMMAND_INVALID);
  tvt_osc_free(parser);

  /* The first slot is the allocation call; refusing it means creation has no block to release. */
  const TvtAllocatorVtable vtable = {refuse, NULL, NULL, NULL};
  const TvtAllocator failing = {NULL, &vtable};
  TvtOscParser *untouched = (TvtOscParser *)&failures;
  CHECK(tvt_osc_new(&failing, &untouched) == TVT_OUT_OF_MEMORY);
  CHECK(untouched == (TvtOscParser *)&failures);

  tvt_osc_free(NULL);
  /* Reduced to 0 or 1 because an exit status may keep just the low 8 bits, where 256 failures
     would look like success. */
  return failures == 0 ? 0 : 1;
}
