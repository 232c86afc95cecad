#pragma once

#include "tab/byte_sink.h"
#include "tab/channel.h"
#include "tab/shell_input.h"

namespace tab {

// An SSH tab's byte sink: each write becomes one ShellInput::Data, waiting
// while the shell's input channel is full.
class ChannelWriter final : public ByteSink {
 public:
  explicit ChannelWriter(Sender<ShellInput> input) : input_(std::move(input)) {}

  // Broken pipe once the shell task has ended.
  lib::Result<void> write(std::span<const std::uint8_t> bytes) override;
  lib::Result<void> flush() override { return {}; }

 private:
  Sender<ShellInput> input_;
};

}  // namespace tab
