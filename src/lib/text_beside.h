#pragma once

#include <string>

namespace lib {

// A long text carried beside a reply's JSON text, as a string the page's
// bridge sets as the member `member` of the reply's object, where the JSON
// holds null: a text of megabytes is then never escaped nor parsed as JSON.
struct TextBeside {
  std::string member;
  std::string text;
};

}  // namespace lib
