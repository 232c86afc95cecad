// OSC 133: shell integration marks. A letter picks the action; its options
// are handed to the terminal unparsed.
#include "osc/build_input.h"

namespace tvt::osc {
namespace {

std::optional<SemanticPromptAction> actionOf(char letter) {
  switch (letter) {
    case 'A': return SemanticPromptAction::fresh_line_new_prompt;
    case 'B': return SemanticPromptAction::end_prompt_start_input;
    case 'C': return SemanticPromptAction::end_input_start_output;
    case 'D': return SemanticPromptAction::end_command;
    case 'I': return SemanticPromptAction::end_prompt_start_input_terminate_eol;
    case 'L': return SemanticPromptAction::fresh_line;
    case 'N': return SemanticPromptAction::new_command;
    case 'P': return SemanticPromptAction::prompt_start;
    default: return std::nullopt;
  }
}

}  // namespace

Built buildSemanticPrompt(BuildInput& in) {
  const std::string_view payload = in.bytes();
  if (!in.has_payload || payload.empty()) return Built::rejected;
  const auto action = actionOf(payload[0]);
  if (!action) return Built::rejected;
  std::string_view options;
  if (payload.size() > 1) {
    // "L" takes no options at all.
    if (*action == SemanticPromptAction::fresh_line || payload[1] != ';') return Built::rejected;
    options = payload.substr(2);
  }
  in.command.payload = SemanticPrompt{*action, options};
  return Built::command;
}

}  // namespace tvt::osc
