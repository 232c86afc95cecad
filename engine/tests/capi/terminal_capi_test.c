/* The terminal handle used from plain C11, as a host would: create, set
 * every option, feed, resize with an in-band size report, reset and free,
 * also with an allocator that refuses each allocation in turn. */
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

static void set_every_option(TvtTerminal *term, Host *host) {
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
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_TITLE, &text) == TVT_SUCCESS);
  CHECK(tvt_terminal_set(term, TVT_TERMINAL_OPT_PWD, &text) == TVT_SUCCESS);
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

/* DECSET 2048 is not dispatched yet, so a size report is checked only as far
 * as the handle's own path goes: the resize succeeds and the bell rings. */
static void use_terminal(TvtTerminal *term) {
  Host host;
  memset(&host, 0, sizeof(host));
  set_every_option(term, &host);
  tvt_terminal_vt_write(term, (const uint8_t *)"ab\a\r\n\x1b[?2048h", 13);
  CHECK(host.bells == 1);
  CHECK(tvt_terminal_resize(term, 40, 12, 8, 16) == TVT_SUCCESS);
  CHECK(tvt_terminal_resize(term, 0, 12, 8, 16) == TVT_INVALID_VALUE);
  tvt_terminal_reset(term);
  tvt_terminal_vt_write(term, (const uint8_t *)"\a", 1);
  CHECK(host.bells == 2);
}

int main(void) {
  TvtTerminal *term = NULL;
  TvtTerminalOptions options = {40, 12, 100000};
  TvtTerminalOptions no_cols = {0, 12, 0};
  size_t fail_at;

  CHECK(tvt_terminal_new(NULL, &term, options) == TVT_SUCCESS);
  CHECK(term != NULL);
  use_terminal(term);
  tvt_terminal_free(term);

  term = (TvtTerminal *)&failures;
  CHECK(tvt_terminal_new(NULL, &term, no_cols) == TVT_INVALID_VALUE);
  CHECK(term == NULL);
  CHECK(tvt_terminal_new(NULL, NULL, options) == TVT_INVALID_VALUE);
  CHECK(tvt_terminal_set(NULL, TVT_TERMINAL_OPT_USERDATA, NULL) == TVT_INVALID_VALUE);
  tvt_terminal_free(NULL);

  for (fail_at = 1;; ++fail_at) {
    Counting counting = {0, fail_at, 0};
    const TvtAllocator allocator = {&counting, &counting_vtable};
    TvtResult result = tvt_terminal_new(&allocator, &term, options);
    if (result == TVT_SUCCESS) {
      /* Only creation is refused here; the terminal is then used as usual. */
      counting.fail_at = 0;
      use_terminal(term);
      tvt_terminal_free(term);
      CHECK(counting.live == 0);
      break;
    }
    CHECK(result == TVT_OUT_OF_MEMORY);
    CHECK(term == NULL);
    CHECK(counting.live == 0);
  }
  return failures == 0 ? 0 : 1;
}
