#pragma once
// The text the page's bridge parses for one invoke's outcome:
// {"ok":true,"value":…}, {"ok":true,"bytes":"<base64>"} or
// {"ok":false,"error":…}. A result or error already written as JSON goes in
// as it is: written once where it is made, parsed once in the page. A long
// text beside it is handed over as a string of its own, never parsed.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/reply.h"

namespace shell {

std::string invoke_answer_text(const InvokeOutcome& outcome);

// The rest of a long text, from `from` on, for the page to ask for piece by piece.
struct HeldRest {
  std::string text;
  std::size_t from;
};

struct PageAnswer {
  std::string text;  // what the page's bridge is handed now
  std::optional<HeldRest> rest;
};

// What the page's bridge is handed for one invoke: the text above or, for a
// success with a long text beside it, "\x01", the member's name, "\n", the
// text above, "\n" and the long text. JSON text holds no raw control
// character, so the page tells the two forms apart by the first character
// and finds the cuts; one plain string is what WebKit hands over cheapest.
// A long text of more than one piece (text_pieces.h) is followed by its first
// piece only, and the JSON says how many more the page is to ask for under
// `rest_id`: {"ok":true,"value":…,"more":{"id":rest_id,"pieces":n}}.
PageAnswer page_answer(InvokeOutcome outcome, std::uint64_t rest_id);

}  // namespace shell
