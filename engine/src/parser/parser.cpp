#include "parser/parser.h"

#include "parser/action_format.h"
#include "parser/parse_table.h"
#include "sys/allocator.h"
#include "sys/log.h"

namespace tvt {

namespace {

constexpr bool isApcIntroducer(uint8_t byte) { return byte == '_' || byte == 0x9F; }

}  // namespace

Parser::Parser(const TvtAllocator* allocator)
    : osc_parser_(allocator ? allocator : &defaultAllocator()) {}

Parser::Actions Parser::next(uint8_t byte) {
  const Transition t = kParseTable[byte][static_cast<uint8_t>(state_)];
  Actions out{};
  const bool changes = t.state != state_;
  if (changes) out[0] = exitAction(byte);
  out[1] = transitionAction(t.action, byte);
  if (changes) out[2] = entryAction(t.state, byte);
  state_ = t.state;
  return out;
}

void Parser::clear() {
  intermediates_idx_ = 0;
  params_idx_ = 0;
  params_sep_ = 0;
  param_acc_ = 0;
  param_acc_idx_ = 0;
}

void Parser::paramSeparator(uint8_t byte) {
  if (params_idx_ == kMaxParams) return;
  params_[params_idx_] = param_acc_;
  if (byte == ':') params_sep_ |= uint32_t{1} << params_idx_;
  ++params_idx_;
  param_acc_ = 0;
  param_acc_idx_ = 0;
}

void Parser::paramDigit(uint8_t digit_byte) {
  constexpr uint32_t kMax = 65535;
  uint32_t acc = param_acc_ * 10u;
  if (acc > kMax) acc = kMax;
  acc += static_cast<uint32_t>(digit_byte - '0');
  if (acc > kMax) acc = kMax;
  param_acc_ = static_cast<uint16_t>(acc);
  param_acc_idx_ = 1;
}

std::optional<Parser::Action> Parser::exitAction(uint8_t byte) {
  switch (state_) {
    case State::osc_string: {
      const osc::Command* command = osc_parser_.end(byte);
      if (!command) return std::nullopt;
      Action a;
      a.tag = Action::Tag::osc_dispatch;
      a.osc_dispatch = command;
      return a;
    }
    case State::dcs_passthrough:
      return Action::ofTag(Action::Tag::dcs_unhook);
    case State::sos_pm_apc_string:
      if (!string_is_apc_) return std::nullopt;
      return Action::ofTag(Action::Tag::apc_end);
    default:
      return std::nullopt;
  }
}

std::optional<Parser::Action> Parser::transitionAction(TransitionAction action, uint8_t byte) {
  Action a;
  switch (action) {
    case TransitionAction::print:
      a.tag = Action::Tag::print;
      a.print = byte;
      return a;
    case TransitionAction::execute:
      a.tag = Action::Tag::execute;
      a.execute = byte;
      return a;
    case TransitionAction::collect:
      collect(byte);
      return std::nullopt;
    case TransitionAction::param:
      if (byte == ':' || byte == ';') {
        paramSeparator(byte);
      } else {
        paramDigit(byte);
      }
      return std::nullopt;
    case TransitionAction::esc_dispatch:
      a.tag = Action::Tag::esc_dispatch;
      a.esc_dispatch = Esc{intermediates(), byte};
      return a;
    case TransitionAction::csi_dispatch:
      return csiDispatch(byte);
    case TransitionAction::put:
      a.tag = Action::Tag::dcs_put;
      a.dcs_put = byte;
      return a;
    case TransitionAction::osc_put:
      oscPut(byte);
      return std::nullopt;
    case TransitionAction::apc_put:
      if (!string_is_apc_) return std::nullopt;
      a.tag = Action::Tag::apc_put;
      a.apc_put = byte;
      return a;
    case TransitionAction::none:
    case TransitionAction::ignore:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Parser::Action> Parser::entryAction(State entered, uint8_t byte) {
  switch (entered) {
    case State::escape:
    case State::csi_entry:
    case State::dcs_entry:
      clear();
      return std::nullopt;
    case State::osc_string:
      osc_parser_.reset();
      return std::nullopt;
    case State::sos_pm_apc_string:
      string_is_apc_ = isApcIntroducer(byte);
      if (!string_is_apc_) return std::nullopt;
      return Action::ofTag(Action::Tag::apc_start);
    case State::dcs_passthrough:
      return dcsHook(byte);
    default:
      return std::nullopt;
  }
}

void Parser::collect(uint8_t byte) {
  if (intermediates_idx_ < kMaxIntermediates) {
    intermediates_[intermediates_idx_++] = byte;
    return;
  }
  log::warn("parser", "invalid intermediates count");
}

bool Parser::finishParams() {
  if (params_idx_ == kMaxParams) return false;
  if (param_acc_idx_ != 0) {
    params_[params_idx_++] = param_acc_;
    param_acc_ = 0;
    param_acc_idx_ = 0;
  }
  return true;
}

std::optional<Parser::Action> Parser::csiDispatch(uint8_t final) {
  if (!finishParams()) return std::nullopt;
  Action a;
  a.tag = Action::Tag::csi_dispatch;
  a.csi_dispatch = Csi{intermediates(), params(), SeparatorSet{params_sep_}, final};
  if (final != 'm' && params_sep_ != 0) {
    logColonSeparatorsNotAllowed(a);
    return std::nullopt;
  }
  return a;
}

std::optional<Parser::Action> Parser::dcsHook(uint8_t final) {
  if (!finishParams()) return std::nullopt;
  Action a;
  a.tag = Action::Tag::dcs_hook;
  a.dcs_hook = Dcs{intermediates(), params(), final};
  return a;
}

}  // namespace tvt
