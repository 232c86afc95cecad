#pragma once
// The tabs' way to the pages: their events, already written out as JSON,
// go through the shell's emitter, which hands them to the main thread.
#include "shell/app.h"
#include "tab/event_emitter.h"

namespace shell {

class TabEventEmitter final : public tab::EventEmitter {
 public:
  explicit TabEventEmitter(App& app) : app_(app) {}

  lib::Result<void> emit_to(std::string_view label, std::string_view event, std::string payload) override {
    app_.emit_text_to(std::string(label), std::string(event), std::move(payload));
    return {};
  }
  lib::Result<void> emit_all(std::string_view event, std::string payload) override {
    app_.emit_text_all(std::string(event), std::move(payload));
    return {};
  }

 private:
  App& app_;
};

}  // namespace shell
