#pragma once
// The answer to one invoke. A Reply may be copied and moved to any thread;
// the page gets exactly one answer: the first ok()/fail() wins, and a call
// whose last Reply is dropped unanswered fails with a text naming it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/text_beside.h"

namespace shell {

using Bytes = std::vector<std::uint8_t>;

// A result or an error already written as JSON text, handed on as it is.
struct JsonText {
  std::string text;
  std::optional<lib::TextBeside> beside = std::nullopt;
};

struct InvokeOutcome {
  bool ok = false;
  // ok: the result (raw bytes reach the page as a Uint8Array). JsonText: the
  // result, or with !ok the error, as written.
  std::variant<nlohmann::json, Bytes, JsonText> value;
  std::string error;  // !ok without a written error: the text the page's promise rejects with
};

class Reply {
 public:
  using Sink = std::function<void(InvokeOutcome)>;

  Reply(std::string command, Sink sink);

  void ok(nlohmann::json value) const;
  void ok_bytes(Bytes bytes) const;
  // `text` must be JSON from our own writer: the page parses it unchanged.
  // With `beside`, `text` is an object whose member of that name is null.
  void ok_json_text(std::string text, std::optional<lib::TextBeside> beside = std::nullopt) const;
  void fail(std::string error) const;
  // `text` must be a JSON string from our own writer: its value is the error text.
  void fail_json_text(std::string text) const;

 private:
  struct State {
    std::string command;
    Sink sink;
    std::atomic<bool> answered{false};
    ~State();
    void deliver(InvokeOutcome outcome);
  };
  std::shared_ptr<State> state_;
};

}  // namespace shell
