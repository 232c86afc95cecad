// A counting host allocator that refuses every allocation while armed.
#pragma once

#include "support/test_allocator.h"

namespace tvt::testing {

class ArmedAllocator : public CountingAllocator {
 public:
  bool armed = false;

 protected:
  bool shouldFail(size_t) const override { return armed; }
};

}  // namespace tvt::testing
