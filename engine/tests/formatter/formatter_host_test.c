/* The formatter used from plain C11, as a host would: a terminal fed with
 * program output, formatted as HTML into a buffer sized by a first call
 * and into a buffer the engine allocates. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tvt/tvt.h"

/* Goes through the whole life of a formatter from C: create a terminal, feed it program output,
   create the formatter, read the result both ways, free everything. A failed check prints its
   place, adds to this counter and lets the run go on; main turns the count into the exit status. */
static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

/* The bold run and the link each get an element of their own, the row break is a bare newline that
   the wrapper's white-space rule keeps, and the unused rows below add nothing. */
static const char kExpected[] =
    "<div style=\"font-family: monospace; white-space: pre;\">"
    "<div style=\"display: inline;font-weight: bold;\">a&lt;b</div>\n"
    "<a href=\"https://example.org/\">link</a></div>";

int main(void) {
  TvtTerminal *terminal = NULL;
  TvtTerminalOptions terminal_options = {20, 4, 0};
  CHECK(tvt_terminal_new(NULL, &terminal, terminal_options) == TVT_SUCCESS);
  const char program[] = "\x1b[1ma<b\x1b[0m\r\n\x1b]8;;https://example.org/\x1b\\link\x1b]8;;\x1b\\";
  /* The length leaves out the terminating zero, which is not part of the program's output. */
  tvt_terminal_vt_write(terminal, (const uint8_t *)program, sizeof(program) - 1);

  TvtFormatterTerminalOptions options;
  /* Zeroing turns every extra off, so only the format and the three size fields need values. */
  memset(&options, 0, sizeof options);
  options.size = sizeof options;
  options.emit = TVT_FORMATTER_FORMAT_HTML;
  options.extra.size = sizeof options.extra;
  options.extra.screen.size = sizeof options.extra.screen;
  TvtFormatter *formatter = NULL;
  CHECK(tvt_formatter_terminal_new(NULL, &formatter, terminal, options) == TVT_SUCCESS);

  size_t needed = 0;
  /* The first pass only measures, so out of space is the expected answer. */
  CHECK(tvt_formatter_format_buf(formatter, NULL, 0, &needed) == TVT_OUT_OF_SPACE);
  CHECK(needed == sizeof(kExpected) - 1);
  uint8_t *buf = malloc(needed);
  size_t len = 0;
  CHECK(buf != NULL && tvt_formatter_format_buf(formatter, buf, needed, &len) == TVT_SUCCESS);
  CHECK(len == needed && memcmp(buf, kExpected, len) == 0);
  free(buf);

  uint8_t *out = NULL;
  CHECK(tvt_formatter_format_alloc(formatter, NULL, &out, &len) == TVT_SUCCESS);
  CHECK(len == sizeof(kExpected) - 1 && memcmp(out, kExpected, len) == 0);
  /* Takes the same null allocator and the length that the allocating call used. */
  tvt_free(NULL, out, len);

  tvt_formatter_free(formatter);
  tvt_terminal_free(terminal);
  return failures == 0 ? 0 : 1;
}
