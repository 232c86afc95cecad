/*
 * Packs each answer, result or error, into one outcome and passes it to a state shared by all
 * copies of a Reply, which lets the first through to the sink.
 */
#include "shell/reply.h"

#include <cstdio>

namespace shell {

Reply::Reply(std::string command, Sink sink)
    : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->sink = std::move(sink);
}

void Reply::ok(nlohmann::json value) const { state_->deliver({true, std::move(value), {}}); }

void Reply::ok_bytes(Bytes bytes) const { state_->deliver({true, std::move(bytes), {}}); }

void Reply::ok_json_text(std::string text, std::optional<lib::TextBeside> beside) const {
  state_->deliver({true, JsonText{std::move(text), std::move(beside)}, {}});
}

void Reply::fail(std::string error) const { state_->deliver({false, nullptr, std::move(error)}); }

void Reply::fail_json_text(std::string text) const { state_->deliver({false, JsonText{std::move(text)}, {}}); }

void Reply::State::deliver(InvokeOutcome outcome) {
  // Sets the flag and reads its old value in one step: of two threads answering together, one sees
  // false.
  if (answered.exchange(true)) {
    std::fprintf(stderr, "[shell] %s answered twice; the second answer is dropped\n", command.c_str());
    return;
  }
  sink(std::move(outcome));
}

// Runs on whichever thread drops the last copy, so the sink can be called there.
Reply::State::~State() {
  if (!answered.load()) sink({false, nullptr, command + " ended without a reply"});
}

}  // namespace shell
