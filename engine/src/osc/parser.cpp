#include "osc/parser.h"

#include "sys/log.h"

namespace tvt::osc {
namespace {

// The cap of the growable capture per OSC number (see growableLimit).
constexpr size_t kClipboardCaptureLimit = 68'157'440;

size_t growableLimit(State state) {
  // Sized text is at most 4096 bytes; leave room for the metadata before it.
  if (state == State::n66) return 4096 + Capture::kFixedCapacity;
  return kClipboardCaptureLimit;
}

}  // namespace

Parser::Parser(const TvtAllocator* allocator)
    : allocator_(allocator), has_allocator_(allocator != nullptr) {}

Parser::~Parser() { reset(); }

void Parser::next(uint8_t byte) {
  if (state_ == State::invalid) return;
  if (capturing_) {
    if (!capture_.append(byte)) state_ = State::invalid;
    return;
  }
  const Step step = stepNumber(state_, byte);
  switch (step.kind) {
    case Step::Kind::invalid:
      state_ = State::invalid;
      return;
    case Step::Kind::next:
      state_ = step.next;
      return;
    case Step::Kind::capture:
      startCapture(false);
      return;
    case Step::Kind::captureGrowable:
      startCapture(true);
      return;
  }
}

void Parser::startCapture(bool growable) {
  capturing_ = true;
  if (growable) {
    if (!has_allocator_) {
      log::warn("osc", "An allocator is required to process OSC ", stateName(state_),
                " but none was provided.");
    } else if (capture_.startGrowable(allocator_, growableLimit(state_))) {
      return;
    }
  }
  capture_.startFixed();
}

Command* Parser::end(std::optional<uint8_t> terminator) {
  (void)terminator;
  return nullptr;
}

void Parser::reset() {
  capture_.release();
  if (auto* op = command_.get<ColorOperation>()) op->requests.free(allocator());
  if (auto* kitty = command_.get<KittyColorProtocol>()) kitty->list.free(allocator());
  command_.payload = Invalid{};
  capturing_ = false;
  state_ = State::start;
}

}  // namespace tvt::osc
