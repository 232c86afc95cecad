#pragma once
// The order in which a window's first picture reaches the screen: the page
// draws it in the web process, then the window paints it in this process.
// Work that must not delay that picture waits for both, in that order.
#include <functional>

namespace shell {

class DrawnThenPainted {
 public:
  explicit DrawnThenPainted(std::function<void()> then) : then_(std::move(then)) {}

  // The page has drawn what was pending. With nothing on screen to paint
  // (a hidden window, a page gone), there is no paint to wait for.
  void page_drawn(bool window_paints);
  // The window painted. A paint before the page has drawn shows an older
  // picture and does not count.
  void painted();
  // Waited long enough: whatever has not happened yet is no longer waited for.
  void deadline();

  bool waiting_for_paint() const { return step_ == Step::Paint; }
  bool done() const { return step_ == Step::Done; }

 private:
  enum class Step { Page, Paint, Done };
  void finish();

  std::function<void()> then_;
  Step step_ = Step::Page;
};

}  // namespace shell
