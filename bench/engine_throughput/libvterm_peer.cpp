/*
 * Wraps a libvterm terminal and its screen layer so that bytes can be fed to it in pieces of a
 * chosen size. The screen's callbacks draw nothing: damage and moves are acknowledged, and pushed
 * lines are counted.
 */
#include "libvterm_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <vterm.h>

namespace bench {
namespace {

int countPushedLine(int, const VTermScreenCell*, void* count) {
  ++*static_cast<size_t*>(count);
  return 1;
}
int ignoreDamage(VTermRect, void*) { return 1; }
int ignoreMove(VTermRect, VTermRect, void*) { return 1; }

// As a host that draws the screen sets it up (damage merged per scroll, the
// fastest of libvterm's settings here), with nothing drawn.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.damage = ignoreDamage;
  callbacks.moverect = ignoreMove;
  callbacks.sb_pushline = countPushedLine;
  return callbacks;
}();

}  // namespace

LibvtermScreen::LibvtermScreen(int cols, int rows) : vterm_(vterm_new(rows, cols)) {
  if (vterm_ == nullptr) {
    std::fprintf(stderr, "bench: libvterm could not create a terminal\n");
    std::exit(1);
  }
  vterm_set_utf8(vterm_, 1);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  // libvterm keeps both pointers, so the callback table is static and the counter is a member of
  // an object that cannot be copied.
  vterm_screen_set_callbacks(screen, &kCallbacks, &lines_scrolled_off_);
  vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen, 1);
}

LibvtermScreen::~LibvtermScreen() { vterm_free(vterm_); }

void LibvtermScreen::feed(const std::string& input, size_t piece) {
  // The last piece may be shorter: 150,000 bytes in pieces of 65,536 end with 18,928. piece must
  // be above zero or the loop never advances.
  for (size_t at = 0; at < input.size(); at += piece) {
    vterm_input_write(vterm_, input.data() + at, std::min(piece, input.size() - at));
  }
}

}  // namespace bench
