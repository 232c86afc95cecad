/* The terminal handle used from plain C11, as a host would: create, set
 * every option, feed, resize with an in-band size report, reset and free;
 * then the same again with an allocator that refuses the Nth allocation, for
 * every N until a run needs no more than N-1. Built in the asan tree too,
 * where LeakSanitizer checks nothing is left behind on any of those paths. */
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tvt/terminal.h"

static int failures = 0;

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

typedef struct Host {
  char pty[256];
  size_t pty_len;
  int bells;
} Host;

static void write_pty(TvtTerminal *terminal, void *userdata, const uint8_t *bytes, uint64_t len) {
  Host *host = userdata;
  (void)terminal;
  if (host->pty_len + len < sizeof(host->pty)) {
    memcpy(host->pty + host->pty_len, bytes, (size_t)len);
    host->pty_len += (size_t)len;
  }
}

static void bell(TvtTerminal *terminal, void *userdata) {
  (void)terminal;
  ++((Host *)userdata)->bells;
}

/* Refuses the allocation numbered fail_at (from 1) and counts live blocks. */
typedef struct Counting {
  size_t calls;
  size_t fail_at;
  long live;
} Counting;

static void *counting_alloc(void *ctx, size_t len, uint8_t alignment, uintptr_t ret) {
  Counting *c = ctx;
  size_t align = (size_t)1 << alignment;
  void *mem;
  (void)ret;
  if (++c->calls == c->fail_at) return NULL;
  if (align < sizeof(void *)) align = sizeof(void *);
  mem = aligned_alloc(align, (len + align - 1) / align * align);
  if (mem) ++c->live;
  return mem;
}

static bool counting_resize(void *ctx, void *ptr, size_t len, uint8_t alignment, size_t new_len, uintptr_t ret) {
  (void)ctx, (void)ptr, (void)len, (void)alignment, (void)new_len, (void)ret;
  return false;
}

static void *counting_remap(void *ctx, void *ptr, size_t len, uint8_t alignment, size_t new_len, uintptr_t ret) {
  (void)ctx, (void)ptr, (void)len, (void)alignment, (void)new_len, (void)ret;
  return NULL;
}

static void counting_free(void *ctx, void *ptr, size_t len, uint8_t alignment, uintptr_t ret) {
  Counting *c = ctx;
  (void)len, (void)alignment, (void)ret;
  --c->live;
  free(ptr);
}

static const TvtAllocatorVtable counting_vtable = {counting_alloc, counting_resize, counting_remap, counting_free};

/* Allocations may fail only in the runs with the failing allocator, and
 * then only as TVT_OUT_OF_MEMORY. */
static bool succeeded(TvtResult result, bool may_fail) {
  CHECK(result == TVT_SUCCESS || (may_fail && result == TVT_OUT_OF_MEMORY));
  return result == TVT_SUCCESS;
}

static void set_every_option(TvtTerminal *term, Host *host, bool may_fail) {
  const TvtString text = {(const uint8_t *)"hello", 5};
  const TvtColorRgb rgb = {1, 2, 3};
  TvtColorRgb palette[256];
  const uint64_t limit = 1000000;
  const bool on = true;
  int key;
  memset(palette, 7, sizeof(palette));
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_USERDATA, host) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_WRITE_PTY, (const void *)(uintptr_t)write_pty) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_BELL, (const void *)(uintptr_t)bell) == TVT_SUCCESS);
  for (key = TVT_TERMINAL_OPT_ENQUIRY; key <= TVT_TERMINAL_OPT_DEVICE_ATTRIBUTES; ++key) {
    CHECK(tvt_terminal_set(term, (TvtTerminalOption)key, NULL) == TVT_SUCCESS);
  }
  succeeded(tvt_terminal_set(term, TVT_TERMINAL_OPT_TITLE, &text), may_fail);
  succeeded(tvt_terminal_set(term, TVT_TERMINAL_OPT_PWD, &text), may_fail);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_COLOR_FOREGROUND, &rgb) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_COLOR_BACKGROUND, &rgb) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_COLOR_CURSOR, &rgb) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_COLOR_PALETTE, palette) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, &limit) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_FILE, &on) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_TEMP_FILE, &on) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_SHARED_MEM, &on) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_APC_MAX_BYTES, &limit) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_APC_MAX_BYTES_2, NULL) == TVT_SUCCESS);
}

static void check_size(const TvtTerminal *term, uint16_t cols, uint16_t rows) {
  uint16_t got_cols = 0, got_rows = 0;
  CHECK(tvt_terminal_get(term, TVT_TERMINAL_DATA_COLS, &got_cols) == TVT_SUCCESS);
  CHECK(tvt_terminal_get(term, TVT_TERMINAL_DATA_ROWS, &got_rows) == TVT_SUCCESS);
  CHECK(got_cols == cols);
  CHECK(got_rows == rows);
}

static bool mode_on(const TvtTerminal *term, TvtMode mode) {
  bool on = false;
  CHECK(tvt_terminal_mode_get(term, mode, &on) == TVT_SUCCESS);
  return on;
}

/* Resizes from 40x12 to 100x30 with mode 2048 set: the in-band report goes
 * out once, carrying the new size, or (only when an allocation was refused)
 * the resize fails, nothing goes out and the terminal keeps its old size. */
static void resize_with_report(TvtTerminal *term, Host *host, bool may_fail) {
  static const char report[] = "\x1b[48;30;100;480;800t";
  host->pty_len = 0;
  if (succeeded(tvt_terminal_resize(term, 100, 30, 8, 16), may_fail)) {
    CHECK(host->pty_len == sizeof(report) - 1);
    CHECK(memcmp(host->pty, report, sizeof(report) - 1) == 0);
    check_size(term, 100, 30);
  } else {
    CHECK(host->pty_len == 0);
    check_size(term, 40, 12);
  }
  host->pty_len = 0;
  CHECK(tvt_terminal_resize(term, 0, 12, 8, 16) == TVT_INVALID_VALUE);
  CHECK(host->pty_len == 0);
}

/* Reset keeps the callbacks and user data but turns mode 2048 off, so the
 * next resize sends no report. */
static void reset_keeps_callbacks(TvtTerminal *term, Host *host, bool may_fail) {
  const int bells = host->bells;
  tvt_terminal_reset(term);
  CHECK(!mode_on(term, 2048));
  tvt_terminal_vt_write(term, (const uint8_t *)"\a", 1);
  CHECK(host->bells == bells + 1);
  host->pty_len = 0;
  succeeded(tvt_terminal_resize(term, 40, 12, 8, 16), may_fail);
  CHECK(host->pty_len == 0);
}

static void use_terminal(TvtTerminal *term, bool may_fail) {
  Host host;
  memset(&host, 0, sizeof(host));
  set_every_option(term, &host, may_fail);
  tvt_terminal_vt_write(term, (const uint8_t *)"ab\a\r\n\x1b[?2048h", 13);
  CHECK(host.bells == 1);
  CHECK(mode_on(term, 2048));
  resize_with_report(term, &host, may_fail);
  reset_keeps_callbacks(term, &host, may_fail);
}

static void creation_is_checked(void) {
  TvtTerminal *term = (TvtTerminal *)&failures;
  const TvtTerminalOptions options = {40, 12, 100000};
  const TvtTerminalOptions no_cols = {0, 12, 0};
  CHECK(tvt_terminal_new(NULL, &term, no_cols) == TVT_INVALID_VALUE);
  CHECK(term == NULL);
  CHECK(tvt_terminal_new(NULL, NULL, options) == TVT_INVALID_VALUE);
  CHECK(tvt_terminal_set(NULL, TVT_TERMINAL_OPT_USERDATA, NULL) == TVT_INVALID_VALUE);
  tvt_terminal_free(NULL);
}

/* One whole use with the Nth allocation refused; false once a run made
 * fewer than N allocations, so none was refused. */
static bool run_refusing(size_t fail_at) {
  Counting counting = {0, fail_at, 0};
  const TvtAllocator allocator = {&counting, &counting_vtable};
  const TvtTerminalOptions options = {40, 12, 100000};
  TvtTerminal *term = NULL;
  const TvtResult result = tvt_terminal_new(&allocator, &term, options);
  if (result == TVT_SUCCESS) {
    use_terminal(term, true);
    tvt_terminal_free(term);
  } else {
    CHECK(result == TVT_OUT_OF_MEMORY);
    CHECK(term == NULL);
  }
  CHECK(counting.live == 0);
  return counting.calls >= fail_at;
}

int main(void) {
  TvtTerminal *term = NULL;
  const TvtTerminalOptions options = {40, 12, 100000};
  size_t fail_at;

  CHECK(tvt_terminal_new(NULL, &term, options) == TVT_SUCCESS);
  CHECK(term != NULL);
  use_terminal(term, false);
  tvt_terminal_free(term);

  creation_is_checked();

  for (fail_at = 1; run_refusing(fail_at); ++fail_at) {
    if (failures > 0) {
      fprintf(stderr, "with allocation %zu refused\n", fail_at);
      break;
    }
  }
  return failures == 0 ? 0 : 1;
}
