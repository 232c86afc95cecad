/* What a user sees of a terminal window, read off the X screen: the probe of
 * bench/window_latency/run.py.
 *
 *   probe find RRGGBB TIMEOUT_MS       centre of the pixels of that colour
 *   probe keys X Y ROUNDS KEY1 RRGGBB KEY2 RRGGBB
 *                                      XTest key presses, alternating; each one's
 *                                      time until the 2x2 block at (X, Y) shows
 *                                      its colour, in microseconds, one a line
 *   probe startup RRGGBB TIMEOUT_MS -- ARGV...
 *                                      exec ARGV, then the milliseconds until a
 *                                      pixel of that colour is first on screen,
 *                                      ARGV's pid (its output: the file named
 *                                      by PROBE_CHILD_LOG) and the exec's
 *                                      time on the monotonic clock, in ms
 *   probe frames X Y SECONDS           changes of the 2x2 block at (X, Y) seen
 *                                      within SECONDS, polled continuously
 *
 * Pixels are read with XShm from the root window (Xvfb has no compositor, so
 * the root holds what every window shows); while a start is awaited, only after
 * the DAMAGE extension reports that the screen changed. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static Display *dpy;
static Window root;

static double now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static void pause_us(long us) {
  struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

static void die(const char *what) {
  fprintf(stderr, "probe: %s\n", what);
  exit(2);
}

static unsigned long parse_colour(const char *text) {
  char *end = NULL;
  unsigned long v = strtoul(text, &end, 16);
  if (strlen(text) != 6 || *end) die("a colour is six hexadecimal digits");
  return v;
}

/* One shared-memory image of w x h pixels. */
typedef struct {
  XImage *image;
  XShmSegmentInfo shm;
} Shot;

static void shot_open(Shot *s, int w, int h) {
  Visual *visual = DefaultVisual(dpy, DefaultScreen(dpy));
  s->image = XShmCreateImage(dpy, visual, DefaultDepth(dpy, DefaultScreen(dpy)), ZPixmap, NULL, &s->shm, w, h);
  if (!s->image) die("XShmCreateImage failed");
  s->shm.shmid = shmget(IPC_PRIVATE, (size_t)s->image->bytes_per_line * h, IPC_CREAT | 0600);
  if (s->shm.shmid < 0) die("shmget failed");
  s->shm.shmaddr = s->image->data = shmat(s->shm.shmid, NULL, 0);
  s->shm.readOnly = False;
  if (!XShmAttach(dpy, &s->shm)) die("XShmAttach failed");
  XSync(dpy, False);
  shmctl(s->shm.shmid, IPC_RMID, NULL);
}

static void shot_take(Shot *s, int x, int y) {
  if (!XShmGetImage(dpy, root, s->image, x, y, AllPlanes)) die("XShmGetImage failed");
}

static unsigned long shot_pixel(Shot *s, int x, int y) { return XGetPixel(s->image, x, y) & 0xffffff; }

static int block_is(Shot *s, unsigned long colour) {
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++)
      if (shot_pixel(s, x, y) != colour) return 0;
  return 1;
}

static unsigned long block_value(Shot *s) {
  unsigned long v = 0;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) v = v * 31 + shot_pixel(s, x, y);
  return v;
}

/* Whether the screen shows the colour; the box of its pixels when it does. */
static int screen_find(Shot *full, unsigned long colour, int *x0, int *y0, int *x1, int *y1) {
  int found = 0;
  shot_take(full, 0, 0);
  for (int y = 0; y < full->image->height; y++) {
    const unsigned int *row = (const unsigned int *)(full->image->data + (size_t)y * full->image->bytes_per_line);
    for (int x = 0; x < full->image->width; x++) {
      if ((row[x] & 0xffffff) != colour) continue;
      if (!found) {
        *x0 = *x1 = x;
        *y0 = *y1 = y;
        found = 1;
      }
      if (x < *x0) *x0 = x;
      if (x > *x1) *x1 = x;
      *y1 = y;
    }
  }
  return found;
}

static void open_full(Shot *full) {
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, root, &attrs);
  if (attrs.depth != 24 || attrs.visual->red_mask != 0xff0000) die("the screen must be 24-bit TrueColor");
  shot_open(full, attrs.width, attrs.height);
}

static int cmd_find(unsigned long colour, long timeout_ms) {
  Shot full;
  open_full(&full);
  double deadline = now_us() + timeout_ms * 1000.0;
  int x0, y0, x1, y1;
  while (!screen_find(&full, colour, &x0, &y0, &x1, &y1)) {
    if (now_us() > deadline) die("the colour did not appear");
    pause_us(20000);
  }
  printf("%d %d %d %d\n", (x0 + x1) / 2, (y0 + y1) / 2, x1 - x0 + 1, y1 - y0 + 1);
  return 0;
}

static int cmd_keys(int x, int y, int rounds, const char *keys[2], const unsigned long colours[2]) {
  KeyCode codes[2];
  for (int i = 0; i < 2; i++) {
    KeySym sym = XStringToKeysym(keys[i]);
    if (sym == NoSymbol || !(codes[i] = XKeysymToKeycode(dpy, sym))) die("unknown key");
  }
  Shot block;
  shot_open(&block, 2, 2);
  for (int r = 0; r < rounds; r++) {
    int k = r % 2;
    /* Keys at uneven gaps, so the presses do not beat with a frame clock. */
    pause_us(40000 + random() % 40000);
    double t0 = now_us();
    XTestFakeKeyEvent(dpy, codes[k], True, CurrentTime);
    XTestFakeKeyEvent(dpy, codes[k], False, CurrentTime);
    XFlush(dpy);
    double limit = t0 + 5e6;
    for (;;) {
      shot_take(&block, x, y);
      if (block_is(&block, colours[k])) break;
      if (now_us() > limit) die("a key's colour did not appear within 5 s");
    }
    printf("%.0f\n", now_us() - t0);
    fflush(stdout);
  }
  return 0;
}

/* Read every 2 ms, the whole screen took the X server and the probe about 30 % of the two cores
 * the terminal starts on, a share the start under test lost. The screen is now read again only
 * once something was drawn on it since the last read, and at least every DAMAGE_WAIT_MS in case
 * a report is missed. */
#define DAMAGE_WAIT_MS 100

static Damage watch_damage(void) {
  int event_base, error_base;
  if (!XDamageQueryExtension(dpy, &event_base, &error_base)) die("the X server has no DAMAGE");
  Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
  XSync(dpy, False);
  return damage;
}

/* Takes the changes so far as seen, before the screen is read: a change drawn after this is
 * reported again, so none drawn while the screen is read is missed. */
static void take_damage(Damage damage) {
  XDamageSubtract(dpy, damage, None, None);
  XSync(dpy, False);
}

/* Until the screen changes (or DAMAGE_WAIT_MS pass). */
static void wait_for_damage(void) {
  if (XPending(dpy) == 0) {
    struct pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, DAMAGE_WAIT_MS);
  }
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
  }
}

static int cmd_startup(unsigned long colour, long timeout_ms, char **argv) {
  Shot full;
  open_full(&full);
  Damage damage = watch_damage();
  int x0, y0, x1, y1;
  if (screen_find(&full, colour, &x0, &y0, &x1, &y1)) die("the colour is on screen before the start");
  double t0 = now_us();
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    /* The child's output goes to PROBE_CHILD_LOG (or nowhere), never to our caller's pipe. */
    const char *log = getenv("PROBE_CHILD_LOG");
    int fd = open(log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    setsid();
    execvp(argv[0], argv);
    _exit(127);
  }
  double deadline = t0 + timeout_ms * 1000.0;
  for (;;) {
    take_damage(damage);
    if (screen_find(&full, colour, &x0, &y0, &x1, &y1)) break;
    if (now_us() > deadline) {
      printf("timeout %d\n", (int)pid);
      return 1;
    }
    wait_for_damage();
  }
  printf("%.1f %d %.1f\n", (now_us() - t0) / 1000.0, (int)pid, t0 / 1000.0);
  return 0;
}

static int cmd_frames(int x, int y, double seconds) {
  Shot block;
  shot_open(&block, 2, 2);
  shot_take(&block, x, y);
  unsigned long last = block_value(&block);
  long changes = 0, polls = 0;
  double end = now_us() + seconds * 1e6;
  while (now_us() < end) {
    shot_take(&block, x, y);
    polls++;
    unsigned long v = block_value(&block);
    if (v != last) changes++;
    last = v;
  }
  printf("%ld %ld\n", changes, polls);
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) die("usage: probe find|keys|startup|frames ...");
  signal(SIGCHLD, SIG_IGN);
  dpy = XOpenDisplay(NULL);
  if (!dpy) die("cannot open the display");
  int event, error, major, minor;
  if (!XShmQueryExtension(dpy)) die("the X server has no MIT-SHM");
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) die("the X server has no XTEST");
  root = DefaultRootWindow(dpy);
  const char *cmd = argv[1];
  if (!strcmp(cmd, "find") && argc == 4) return cmd_find(parse_colour(argv[2]), atol(argv[3]));
  if (!strcmp(cmd, "keys") && argc == 9) {
    const char *keys[2] = {argv[5], argv[7]};
    const unsigned long colours[2] = {parse_colour(argv[6]), parse_colour(argv[8])};
    return cmd_keys(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), keys, colours);
  }
  if (!strcmp(cmd, "startup") && argc >= 6 && !strcmp(argv[4], "--"))
    return cmd_startup(parse_colour(argv[2]), atol(argv[3]), argv + 5);
  if (!strcmp(cmd, "frames") && argc == 5) return cmd_frames(atoi(argv[2]), atoi(argv[3]), atof(argv[4]));
  die("usage: probe find|keys|startup|frames ...");
  return 2;
}
