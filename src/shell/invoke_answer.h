#pragma once
// The text the page's bridge parses for one invoke's outcome:
// {"ok":true,"value":…}, {"ok":true,"bytes":"<base64>"} or
// {"ok":false,"error":…}. A result or error already written as JSON goes in
// as it is: written once where it is made, parsed once in the page. A long
// text beside it is handed over as a string of its own, never parsed.
#include <string>

#include "shell/reply.h"

namespace shell {

std::string invoke_answer_text(const InvokeOutcome& outcome);

// What the page's bridge is handed for one invoke: the text above or, for a
// success with a long text beside it, "\x01", the member's name, "\n", the
// text above, "\n" and the long text. JSON text holds no raw control
// character, so the page tells the two forms apart by the first character
// and finds the cuts; one plain string is what WebKit hands over cheapest.
std::string page_answer(InvokeOutcome outcome);

}  // namespace shell
