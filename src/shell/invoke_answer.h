#pragma once
// The text the page's bridge parses for one invoke's outcome:
// {"ok":true,"value":…}, {"ok":true,"bytes":"<base64>"} or
// {"ok":false,"error":…}. A result or error already written as JSON goes in
// as it is: written once where it is made, parsed once in the page.
#include <string>

#include "shell/reply.h"

namespace shell {

std::string invoke_answer_text(const InvokeOutcome& outcome);

}  // namespace shell
