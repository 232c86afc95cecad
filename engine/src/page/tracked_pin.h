// Tracked pins: pins the page list keeps valid across its changes. Each node
// keeps the tracked pins that point into it on an intrusive list, so a change
// to one node's rows only visits that node's pins.
#pragma once

#include <cstddef>

#include "page/pin.h"

namespace tvt {

class TrackedPin {
 public:
  const Pin& pin() const { return pin_; }

 private:
  friend class PinList;
  friend class PageList;

  Pin pin_;
  TrackedPin* prev_ = nullptr;
  TrackedPin* next_ = nullptr;
};

// The tracked pins of one node.
class PinList {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  void push(TrackedPin* pin) {
    pin->prev_ = nullptr;
    pin->next_ = head_;
    if (head_) head_->prev_ = pin;
    head_ = pin;
    ++count_;
  }

  void remove(TrackedPin* pin) {
    if (pin->prev_) pin->prev_->next_ = pin->next_;
    else head_ = pin->next_;
    if (pin->next_) pin->next_->prev_ = pin->prev_;
    pin->prev_ = pin->next_ = nullptr;
    --count_;
  }

  // Calls fn(Pin&) on every pin of the list. fn must not move pins to another
  // list; use takeEach for that.
  template <typename Fn>
  void forEach(Fn&& fn) {
    for (TrackedPin* p = head_; p; p = p->next_) fn(p->pin_);
  }
  template <typename Fn>
  void forEach(Fn&& fn) const {
    for (const TrackedPin* p = head_; p; p = p->next_) fn(p->pin_);
  }

  // Offers every pin to keep(Pin&); a pin it refuses is unlinked and handed
  // to moved(TrackedPin*), which files it elsewhere.
  template <typename Keep, typename Moved>
  void takeEach(Keep&& keep, Moved&& moved) {
    TrackedPin* p = head_;
    while (p) {
      TrackedPin* next = p->next_;
      if (!keep(p->pin_)) {
        remove(p);
        moved(p);
      }
      p = next;
    }
  }

 private:
  TrackedPin* head_ = nullptr;
  size_t count_ = 0;
};

}  // namespace tvt
