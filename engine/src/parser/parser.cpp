/*
 * Holds the parser's out-of-line members: next() gathers what step() emits into three optional
 * slots, while clear() and collect() manage the data gathered for a sequence.
 */
#include "parser/parser.h"

#include "sys/allocator.h"
#include "sys/log.h"

namespace tvt {

Parser::Parser(const TvtAllocator* allocator)
    : osc_parser_(allocator ? allocator : &defaultAllocator()) {}

Parser::Actions Parser::next(uint8_t byte) {
  Actions out{};
  step(byte, [&out](int slot, const Action& action) { out[slot] = action; });
  return out;
}

void Parser::clear() {
  // Resetting the counts is enough, since the array views are cut to them.
  intermediates_idx_ = 0;
  params_idx_ = 0;
  params_sep_ = 0;
  param_acc_ = 0;
  param_acc_idx_ = 0;
}

void Parser::collect(uint8_t byte) {
  if (intermediates_idx_ < kMaxIntermediates) {
    intermediates_[intermediates_idx_++] = byte;
    return;
  }
  log::warn("parser", "invalid intermediates count");
}

}  // namespace tvt
