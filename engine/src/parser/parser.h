// The VT parser: a table-driven state machine over single bytes. It collects
// intermediates and numeric parameters in place and yields at most three
// actions per byte (exit, transition, entry), which the stream dispatches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "osc/parser.h"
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

  // Warns that a CSI other than SGR used ':' separators; quotes the action.
  static void logColonSeparatorsNotAllowed(const Action& action);

  State state() const { return state_; }
  // The byte feed enters escape and csi_entry itself on its fast paths.
  void enterEscape() {
    state_ = State::escape;
    clear();
  }
  void enterCsiFromEscape() { state_ = State::csi_entry; }
  void abandonToGround() { state_ = State::ground; }

  // The ':' / ';' and digit steps of parameter collection.
  void paramSeparator(uint8_t byte);
  void paramDigit(uint8_t digit_byte);
  bool paramsFull() const { return params_idx_ == kMaxParams; }
  // In sos_pm_apc_string: whether the string is an APC (SOS and PM are not).
  bool stringIsApc() const { return string_is_apc_; }
  // In osc_string: one content byte to the OSC sub-parser.
  void oscPut(uint8_t byte) {
    if (osc_parser_.state() != osc::State::invalid) osc_parser_.next(byte);
  }
  const osc::Parser& oscParser() const { return osc_parser_; }

 private:
  std::optional<Action> exitAction(uint8_t byte);
  std::optional<Action> transitionAction(TransitionAction action, uint8_t byte);
  std::optional<Action> entryAction(State entered, uint8_t byte);

  void collect(uint8_t byte);
  // Stores a pending parameter with digits; false when the sequence has
  // already seen 24 parameters and must be dropped.
  bool finishParams();
  std::optional<Action> csiDispatch(uint8_t final);
  std::optional<Action> dcsHook(uint8_t final);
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

}  // namespace tvt
