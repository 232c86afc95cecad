// Position of the OSC parser inside the OSC number. Every state other than
// start and invalid is named by the digits read so far.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvt::osc {

enum class State : uint8_t {
  start, invalid,
  n0, n1, n2, n3, n4, n5, n6, n7, n8, n9,
  n30, n300, n3008,
  n10, n11, n12, n13, n14, n15, n16, n17, n18, n19,
  n21, n22, n52, n55, n66, n77,
  n104, n110, n111, n112, n113, n114, n115, n116, n117, n118, n119,
  n133, n552, n777, n1337, n5522,
};

inline constexpr int kStateCount = 47;

// The state's name as log lines show it ("start", "invalid", "0" .. "5522").
std::string_view stateName(State state);

// What a byte before the payload does in a state: a next state, or the start
// of the payload capture (";" where the number exists).
struct Step {
  enum class Kind : uint8_t { invalid, next, capture, captureGrowable };
  Kind kind;
  State next;
};

// byte is any byte; everything but digits and ";" is invalid in every state.
Step stepNumber(State state, uint8_t byte);

}  // namespace tvt::osc
