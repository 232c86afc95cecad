// Walks the rows of the list prompt by prompt, using the semantic prompt
// marks of the rows: 1 starts a prompt, 2 continues it.
#pragma once

#include <optional>

#include "page/page_iterator.h"
#include "page/pin.h"

namespace tvt {

class PromptIterator {
 public:
  PromptIterator(Direction direction, std::optional<Pin> start, std::optional<Pin> limit)
      : current_(start), limit_(limit), direction_(direction) {}

  // Column 0 of the first row of the next prompt.
  std::optional<Pin> next();

 private:
  std::optional<Pin> nextDown();
  std::optional<Pin> nextUp();
  bool isLimit(const Pin& pin) const { return limit_ && limit_->sameRow(pin); }

  std::optional<Pin> current_;
  std::optional<Pin> limit_;
  Direction direction_;
};

}  // namespace tvt
