// OSC 133 prompt marks: the prompt kind of the "k" option and the screen's
// record of the marks it has seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvt {

enum class PromptKind : uint8_t { Initial = 0, Right = 1, Continuation = 2, Secondary = 3 };

enum class ClickMode : uint8_t { None, ClickEvents, Line, M, V, W };

// Recorded for the host; nothing in the engine reads it.
struct SemanticPromptState {
  bool seen = false;
  ClickMode click = ClickMode::None;
};

namespace semantic_prompt {

// The kind given by the first "k" item of the ";"-separated options.
std::optional<PromptKind> parseOptions(std::string_view options);

}  // namespace semantic_prompt

}  // namespace tvt
