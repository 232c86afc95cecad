/*
 * Steps from page to paint to done, running the callback at most once, whichever event finishes
 * it.
 */
#include "shell/drawn_then_painted.h"

#include <utility>

namespace shell {

void DrawnThenPainted::page_drawn(bool window_paints) {
  if (step_ != Step::Page) return;
  if (window_paints) {
    step_ = Step::Paint;
  } else {
    finish();
  }
}

void DrawnThenPainted::painted() {
  if (step_ == Step::Paint) finish();
}

void DrawnThenPainted::deadline() {
  if (step_ != Step::Done) finish();
}

void DrawnThenPainted::finish() {
  step_ = Step::Done;
  // Emptied before the call, so re-entry cannot run it twice.
  if (then_) std::exchange(then_, nullptr)();
}

}  // namespace shell
