/*
 * Recognises OSC numbers with a transition table built at compile time from the state names.
 * stepNumber() looks up one byte and says whether to move on, start capturing or give up; the
 * caller keeps the current state and passes it back in.
 */
#include "osc/state.h"

#include <array>

namespace tvt::osc {
namespace {

// Entries follow the order of State, since stateOf() and stateName() cast between the two; a
// misplaced name would misroute numbers.
constexpr std::array<std::string_view, kStateCount> kNames = {
    "start", "invalid", "0",   "1",   "2",   "3",    "4",   "5",   "6",   "7",
    "8",     "9",       "30",  "300", "3008", "10",  "11",  "12",  "13",  "14",
    "15",    "16",      "17",  "18",  "19",  "21",   "22",  "52",  "55",  "66",
    "77",    "104",     "110", "111", "112", "113",  "114", "115", "116", "117",
    "118",   "119",     "133", "552", "777", "1337", "5522",
};

// Column 0..9 are the digits, column 10 is ";".
using Row = std::array<Step, 11>;
constexpr int kSemicolon = 10;

constexpr Step kInvalid{Step::Kind::invalid, State::invalid};

constexpr State stateOf(std::string_view name) {
  for (int i = 0; i < kStateCount; ++i) {
    if (kNames[i] == name) return static_cast<State>(i);
  }
  return State::invalid;
}

// Each state's transitions follow from the names: a digit leads to the state
// named by the longer number when that state exists, and ";" captures when
// the number itself is one of the known OSC commands.
constexpr bool isCommandNumber(State s) {
  // The numbers listed here are mere steps to longer ones, as 30 is to 300 and 3008, so ";" after
  // them is invalid.
  switch (s) {
    case State::start: case State::invalid: case State::n3: case State::n6:
    case State::n30: case State::n300: case State::n55: case State::n552:
    case State::n77:
      return false;
    default:
      return true;
  }
}

constexpr bool isGrowable(State s) {
  return s == State::n52 || s == State::n66 || s == State::n5522;
}

constexpr std::array<Row, kStateCount> buildTable() {
  std::array<Row, kStateCount> table{};
  for (int i = 0; i < kStateCount; ++i) {
    const auto state = static_cast<State>(i);
    Row& row = table[i];
    row.fill(kInvalid);
    if (state == State::invalid) continue;
    // Start counts as an empty number, so "1" leads to n1 and is not looked up as "start1".
    const std::string_view prefix = state == State::start ? "" : kNames[i];
    for (int digit = 0; digit < 10; ++digit) {
      // Holds the longest state number, four characters, plus one digit; it is read by length, not
      // as a NUL-terminated text.
      char longer[8] = {};
      prefix.copy(longer, prefix.size());
      longer[prefix.size()] = static_cast<char>('0' + digit);
      // From "13", digit 3 finds "133" and from there 7 finds "1337"; digit 4 on "13" finds
      // nothing and stays invalid.
      const State next = stateOf(std::string_view(longer, prefix.size() + 1));
      if (next != State::invalid) row[digit] = Step{Step::Kind::next, next};
    }
    if (isCommandNumber(state)) {
      row[kSemicolon] = Step{isGrowable(state) ? Step::Kind::captureGrowable : Step::Kind::capture,
                             state};
    }
  }
  return table;
}

constexpr std::array<Row, kStateCount> kTable = buildTable();

}  // namespace

std::string_view stateName(State state) { return kNames[static_cast<int>(state)]; }

Step stepNumber(State state, uint8_t byte) {
  if (byte >= '0' && byte <= '9') return kTable[static_cast<int>(state)][byte - '0'];
  if (byte == ';') return kTable[static_cast<int>(state)][kSemicolon];
  return kInvalid;
}

}  // namespace tvt::osc
