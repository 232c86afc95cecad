#pragma once
// The tabs' way to the pages: their events, already written out as JSON,
// go through the shell's emitter, which hands them to the main thread.
#include <mutex>

#include "shell/app.h"
#include "tab/event_emitter.h"

namespace shell {

class TabEventEmitter final : public tab::EventEmitter {
 public:
  explicit TabEventEmitter(App& app) : app_(&app) {}

  lib::Result<void> emit_to(std::string_view label, std::string_view event, std::string payload) override {
    std::lock_guard lock(mutex_);
    if (!app_) return gone(label);
    app_->emit_text_to(std::string(label), std::string(event), std::move(payload));
    return {};
  }
  lib::Result<void> emit_all(std::string_view event, std::string payload) override {
    std::lock_guard lock(mutex_);
    if (!app_) return gone("every window");
    app_->emit_text_all(std::string(event), std::move(payload));
    return {};
  }

  // The app is going away; tab threads that outlive it reach no page.
  void detach() {
    std::lock_guard lock(mutex_);
    app_ = nullptr;
  }

 private:
  static lib::AppError gone(std::string_view label) {
    return lib::AppError::Other{"the application has ended; no event reaches " + std::string(label)};
  }

  std::mutex mutex_;
  App* app_;
};

}  // namespace shell
