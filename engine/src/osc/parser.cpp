/*
 * Drives one OSC string from bytes to a Command. next() walks the number table until ";" opens the
 * capture, then feeds the capture; end() picks the builder for the state reached and runs it over
 * the captured bytes. An invalid state absorbs further bytes until reset(). The command's lists
 * belong to the parser and are freed by the next end(), reset() or the destructor.
 */
#include "osc/parser.h"

#include "osc/build_input.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

// The growable capture is capped so an unterminated string cannot eat all
// memory: clipboard data (52, 5522) gets the engine's APC limit, sized text
// (66) its 4096-byte text limit plus room for the metadata before it.
constexpr size_t kClipboardCaptureLimit = 68'157'440;
constexpr size_t kTextSizingCaptureLimit = 4096 + Capture::kFixedCapacity;

size_t growableLimit(State state) {
  return state == State::n66 ? kTextSizingCaptureLimit : kClipboardCaptureLimit;
}

using Builder = Built (*)(BuildInput&);

// The payload grammar of each complete OSC number; null where the string
// yields nothing (no number, or only the prefix of one).
Builder builderFor(State state) {
  switch (state) {
    case State::n0: case State::n2: return buildTitle;
    case State::n1: return buildIcon;
    case State::n4: case State::n5: case State::n104:
    case State::n10: case State::n11: case State::n12: case State::n13: case State::n14:
    case State::n15: case State::n16: case State::n17: case State::n18: case State::n19:
    case State::n110: case State::n111: case State::n112: case State::n113: case State::n114:
    case State::n115: case State::n116: case State::n117: case State::n118: case State::n119:
      return buildColorOperation;
    case State::n7: return buildReportPwd;
    case State::n8: return buildHyperlink;
    case State::n9: return buildOsc9;
    case State::n21: return buildKittyColorProtocol;
    case State::n22: return buildMouseShape;
    case State::n52: return buildClipboard;
    case State::n66: return buildTextSizing;
    case State::n133: return buildSemanticPrompt;
    case State::n777: return buildRxvtExtension;
    case State::n1337: return buildIterm2;
    case State::n3008: return buildContextSignal;
    case State::n5522: return buildKittyClipboard;
    case State::start: case State::invalid: case State::n3: case State::n6: case State::n30:
    case State::n300: case State::n55: case State::n552: case State::n77:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

Parser::Parser(const TvtAllocator* allocator)
    : allocator_(allocator), has_allocator_(allocator != nullptr) {}

Parser::~Parser() { reset(); }

void Parser::next(uint8_t byte) {
  if (state_ == State::invalid) return;
  if (capturing_) {
    // A byte that does not fit spoils the whole string: builderFor() has no builder for invalid,
    // so end() returns null instead of a truncated command.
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

// Fixed storage is also the fallback when there is no allocator or the growable capture fails to
// start, so small payloads of 52, 66 and 5522 still work.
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
  clearCommand();
  const auto builder = builderFor(state_);
  if (!builder) return nullptr;
  // capturing_ tells builders whether a ";" came at all, which separates "104" from "104;".
  BuildInput in{capture_, capture_.size(), capturing_, terminatorFrom(terminator),
                allocator(), state_, command_};
  switch (builder(in)) {
    case Built::command:
      return &command_;
    case Built::rejected:
      // Only rejection changes the state, and a later end() then returns null at once. Quiet keeps
      // the number, so state() still shows it.
      state_ = State::invalid;
      break;
    case Built::quiet:
      break;
  }
  // A builder may have filled a list before giving up, as buildKittyColorProtocol() does on too
  // many pieces.
  clearCommand();
  return nullptr;
}

void Parser::clearCommand() {
  // The lists must be freed before the payload is replaced, or their arrays would be lost.
  // allocator() is also what the builders were given.
  if (auto* op = command_.get<ColorOperation>()) op->requests.free(allocator());
  if (auto* kitty = command_.get<KittyColorProtocol>()) kitty->list.free(allocator());
  command_.payload = Invalid{};
}

void Parser::reset() {
  capture_.release();
  clearCommand();
  capturing_ = false;
  state_ = State::start;
}

}  // namespace tvt::osc
