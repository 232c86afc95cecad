// The VT parser: a table-driven state machine over single bytes. It collects
// intermediates and numeric parameters in place and yields at most three
// actions per byte (exit, transition, entry), which the stream dispatches.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "osc/parser.h"
#include "parser/parse_table.h"
#include "parser/parser_state.h"
#include "tvt/allocator.h"

namespace tvt {

class Parser {
 public:
  using State = ParserState;

  static constexpr uint8_t kMaxIntermediates = 4;
  static constexpr uint8_t kMaxParams = 24;

  // Bit i set: parameter i was ended by ':' rather than ';'.
  struct SeparatorSet {
    uint32_t mask = 0;
  };

  struct Csi {
    std::span<const uint8_t> intermediates;
    std::span<const uint16_t> params;
    SeparatorSet params_sep;
    uint8_t final;
  };

  struct Esc {
    std::span<const uint8_t> intermediates;
    uint8_t final;
  };

  struct Dcs {
    std::span<const uint8_t> intermediates;
    std::span<const uint16_t> params;
    uint8_t final;
  };

  // Views point into the parser's own arrays: valid while the actions of the
  // byte that produced them are dispatched.
  struct Action {
    enum class Tag : uint8_t {
      print,
      execute,
      csi_dispatch,
      esc_dispatch,
      osc_dispatch,
      dcs_hook,
      dcs_put,
      dcs_unhook,
      apc_start,
      apc_put,
      apc_end,
    };

    Action() : tag(Tag::print), print(0) {}

    Tag tag;
    union {
      uint32_t print;
      uint8_t execute;
      Csi csi_dispatch;
      Esc esc_dispatch;
      const osc::Command* osc_dispatch;
      Dcs dcs_hook;
      uint8_t dcs_put;
      uint8_t apc_put;
    };

    static Action ofTag(Tag tag) {
      Action a;
      a.tag = tag;
      return a;
    }
  };

  // Exit action of the old state, the transition's own action, entry action
  // of the new state; dispatched in this order.
  using Actions = std::array<std::optional<Action>, 3>;

  // The allocator serves the OSC sub-parser's large payloads; null means the
  // C heap.
  explicit Parser(const TvtAllocator* allocator = nullptr);
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  Actions next(uint8_t byte);
  void clear();

  // The same step without the slots: each present action goes to
  // `emit(slot, action)` as soon as it is built, slot 0 exit, 1 transition,
  // 2 entry. `state()` is already the new state when emit runs.
  template <typename Emit>
  void step(uint8_t byte, Emit&& emit);

  // Warns that a CSI other than SGR used ':' separators; quotes the action.
  static void logColonSeparatorsNotAllowed(const Action& action);

  State state() const { return state_; }
  // The byte feed enters escape and csi_entry itself on its fast paths.
  void enterEscape() {
    state_ = State::escape;
    clear();
  }
  void enterCsiFromEscape() { state_ = State::csi_entry; }
  // The first digit of a CSI's parameters.
  void enterCsiParamWithDigit(uint8_t digit_byte) {
    state_ = State::csi_param;
    paramDigit(digit_byte);
  }
  void abandonToGround() { state_ = State::ground; }

  // The ':' / ';' and digit steps of parameter collection.
  void paramSeparator(uint8_t byte) {
    if (params_idx_ == kMaxParams) return;
    params_[params_idx_] = param_acc_;
    if (byte == ':') params_sep_ |= uint32_t{1} << params_idx_;
    ++params_idx_;
    param_acc_ = 0;
    param_acc_idx_ = 0;
  }
  // Saturates at 65535.
  void paramDigit(uint8_t digit_byte) {
    uint32_t acc = param_acc_ * 10u;
    acc = (acc > 65535 ? 65535 : acc) + static_cast<uint32_t>(digit_byte - '0');
    param_acc_ = static_cast<uint16_t>(acc > 65535 ? 65535 : acc);
    param_acc_idx_ = 1;
  }
  bool paramsFull() const { return params_idx_ == kMaxParams; }
  // In csi_param: the leading digits, ':' and ';' of bytes, stepped as the
  // table would step them one by one; returns how many were taken.
  size_t paramRun(const uint8_t* bytes, size_t len);
  // In sos_pm_apc_string: whether the string is an APC (SOS and PM are not).
  bool stringIsApc() const { return string_is_apc_; }
  // In osc_string: one content byte to the OSC sub-parser.
  void oscPut(uint8_t byte) {
    if (osc_parser_.state() != osc::State::invalid) osc_parser_.next(byte);
  }
  const osc::Parser& oscParser() const { return osc_parser_; }

 private:
  template <typename Emit>
  void exitAction(State left, uint8_t byte, Emit& emit);
  template <typename Emit>
  void transitionAction(TransitionAction action, uint8_t byte, Emit& emit);
  template <typename Emit>
  void entryAction(State entered, uint8_t byte, Emit& emit);

  void collect(uint8_t byte);
  // Stores a pending parameter with digits; false when the sequence has
  // already seen 24 parameters and must be dropped.
  bool finishParams() {
    if (params_idx_ == kMaxParams) return false;
    if (param_acc_idx_ != 0) params_[params_idx_++] = param_acc_;
    return true;
  }
  template <typename Emit>
  void csiDispatch(uint8_t final, Emit& emit);
  template <typename Emit>
  void dcsHook(uint8_t final, Emit& emit);
  const osc::Command* oscEnd(uint8_t terminator) { return osc_parser_.end(terminator); }
  void enterApcString(uint8_t introducer) { string_is_apc_ = introducer == '_' || introducer == 0x9F; }
  std::span<const uint8_t> intermediates() const { return {intermediates_.data(), intermediates_idx_}; }
  std::span<const uint16_t> params() const { return {params_.data(), params_idx_}; }

  State state_ = State::ground;
  uint8_t intermediates_idx_ = 0;
  uint8_t params_idx_ = 0;
  uint8_t param_acc_idx_ = 0;
  uint16_t param_acc_ = 0;
  uint32_t params_sep_ = 0;
  // Only APC strings reach the graphics handler; SOS and PM share the string
  // state but are consumed silently.
  bool string_is_apc_ = false;
  std::array<uint8_t, kMaxIntermediates> intermediates_{};
  std::array<uint16_t, kMaxParams> params_{};
  osc::Parser osc_parser_;
};

inline size_t Parser::paramRun(const uint8_t* bytes, size_t len) {
  size_t i = 0;
  uint32_t acc = param_acc_;
  for (; i < len; ++i) {
    const uint8_t byte = bytes[i];
    const uint32_t digit = static_cast<uint32_t>(byte) - '0';
    if (digit < 10) {
      // As paramDigit; digits after the last parameter slot are dropped.
      if (params_idx_ == kMaxParams) continue;
      acc = std::min<uint32_t>(std::min<uint32_t>(acc * 10, 65535) + digit, 65535);
      param_acc_idx_ = 1;
      continue;
    }
    if (byte != ';' && byte != ':') break;
    param_acc_ = static_cast<uint16_t>(acc);
    paramSeparator(byte);
    acc = param_acc_;
  }
  param_acc_ = static_cast<uint16_t>(acc);
  return i;
}

template <typename Emit>
void Parser::step(uint8_t byte, Emit&& emit) {
  const Transition t = kParseTable[byte][static_cast<uint8_t>(state_)];
  const State left = state_;
  state_ = t.state;
  if (t.state == left) return transitionAction(t.action, byte, emit);
  exitAction(left, byte, emit);
  transitionAction(t.action, byte, emit);
  entryAction(t.state, byte, emit);
}

template <typename Emit>
void Parser::exitAction(State left, uint8_t byte, Emit& emit) {
  Action a;
  switch (left) {
    case State::osc_string:
      a.osc_dispatch = oscEnd(byte);
      if (!a.osc_dispatch) return;
      a.tag = Action::Tag::osc_dispatch;
      return emit(0, a);
    case State::dcs_passthrough:
      return emit(0, Action::ofTag(Action::Tag::dcs_unhook));
    case State::sos_pm_apc_string:
      if (string_is_apc_) emit(0, Action::ofTag(Action::Tag::apc_end));
      return;
    default:
      return;
  }
}

template <typename Emit>
void Parser::transitionAction(TransitionAction action, uint8_t byte, Emit& emit) {
  Action a;
  switch (action) {
    case TransitionAction::print:
      a.tag = Action::Tag::print;
      a.print = byte;
      return emit(1, a);
    case TransitionAction::execute:
      a.tag = Action::Tag::execute;
      a.execute = byte;
      return emit(1, a);
    case TransitionAction::collect:
      return collect(byte);
    case TransitionAction::param:
      if (byte == ':' || byte == ';') return paramSeparator(byte);
      return paramDigit(byte);
    case TransitionAction::esc_dispatch:
      a.tag = Action::Tag::esc_dispatch;
      a.esc_dispatch = Esc{intermediates(), byte};
      return emit(1, a);
    case TransitionAction::csi_dispatch:
      return csiDispatch(byte, emit);
    case TransitionAction::put:
      a.tag = Action::Tag::dcs_put;
      a.dcs_put = byte;
      return emit(1, a);
    case TransitionAction::osc_put:
      return oscPut(byte);
    case TransitionAction::apc_put:
      if (!string_is_apc_) return;
      a.tag = Action::Tag::apc_put;
      a.apc_put = byte;
      return emit(1, a);
    case TransitionAction::none:
    case TransitionAction::ignore:
      return;
  }
}

template <typename Emit>
void Parser::entryAction(State entered, uint8_t byte, Emit& emit) {
  switch (entered) {
    case State::escape:
    case State::csi_entry:
    case State::dcs_entry:
      return clear();
    case State::osc_string:
      return osc_parser_.reset();
    case State::sos_pm_apc_string:
      enterApcString(byte);
      if (string_is_apc_) emit(2, Action::ofTag(Action::Tag::apc_start));
      return;
    case State::dcs_passthrough:
      return dcsHook(byte, emit);
    default:
      return;
  }
}

template <typename Emit>
void Parser::csiDispatch(uint8_t final, Emit& emit) {
  if (!finishParams()) return;
  Action a;
  a.tag = Action::Tag::csi_dispatch;
  a.csi_dispatch = Csi{intermediates(), params(), SeparatorSet{params_sep_}, final};
  if (final != 'm' && params_sep_ != 0) return logColonSeparatorsNotAllowed(a);
  emit(1, a);
}

template <typename Emit>
void Parser::dcsHook(uint8_t final, Emit& emit) {
  if (!finishParams()) return;
  Action a;
  a.tag = Action::Tag::dcs_hook;
  a.dcs_hook = Dcs{intermediates(), params(), final};
  emit(2, a);
}

}  // namespace tvt
