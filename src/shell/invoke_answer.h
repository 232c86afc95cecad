#pragma once
// The text the page's bridge parses for one invoke's outcome:
// {"ok":true,"value":…}, {"ok":true,"bytes":"<base64>"} or
// {"ok":false,"error":…}. A result or error already written as JSON goes in
// as it is: written once where it is made, parsed once in the page. A long
// text beside it is handed over as a string of its own, never parsed.
#include <optional>
#include <string>

#include "shell/reply.h"

namespace shell {

std::string invoke_answer_text(const InvokeOutcome& outcome);

// What the page's bridge is handed for one invoke: the text above, and the
// result's long text that travels beside it (a success only).
struct PageAnswer {
  std::string json;
  std::optional<TextMember> beside;
};

PageAnswer page_answer(InvokeOutcome outcome);

}  // namespace shell
