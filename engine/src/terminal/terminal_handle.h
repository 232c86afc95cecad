// What a host holds for one terminal: the terminal, the byte stream that
// drives it, the host's user data and its eight callbacks. The trampolines
// turn the stream handler's effects into host callbacks, with the built-in
// answers when the host gives none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "stream/stream.h"
#include "sys/allocator.h"
#include "terminal/stream_terminal_handler.h"
#include "terminal/terminal.h"
#include "tvt/terminal.h"

namespace tvt {

struct HostCallbacks {
  TvtTerminalWritePtyFn write_pty = nullptr;
  TvtTerminalBellFn bell = nullptr;
  TvtTerminalEnquiryFn enquiry = nullptr;
  TvtTerminalXtversionFn xtversion = nullptr;
  TvtTerminalTitleChangedFn title_changed = nullptr;
  TvtTerminalSizeFn size = nullptr;
  TvtTerminalColorSchemeFn color_scheme = nullptr;
  TvtTerminalDeviceAttributesFn device_attributes = nullptr;
};

enum class TerminalSetError : uint8_t { InvalidValue, OutOfMemory };

class TerminalHandle {
 public:
  static constexpr size_t kMaxFeatures = 64;

  // Null when out of memory; nothing stays allocated then.
  static TerminalHandle* create(const Allocator& allocator, const TvtTerminalOptions& options);
  static void destroy(TerminalHandle* handle);

  static TerminalHandle* from(TvtTerminal* terminal) { return reinterpret_cast<TerminalHandle*>(terminal); }
  static const TerminalHandle* from(const TvtTerminal* terminal) {
    return reinterpret_cast<const TerminalHandle*>(terminal);
  }
  TvtTerminal* c() { return reinterpret_cast<TvtTerminal*>(this); }

  TerminalHandle(const Allocator& allocator, Terminal* terminal);
  TerminalHandle(const TerminalHandle&) = delete;
  TerminalHandle& operator=(const TerminalHandle&) = delete;

  Terminal& terminal() { return *terminal_.ptr; }
  const Terminal& terminal() const { return *terminal_.ptr; }
  StreamTerminalHandler& handler() { return handler_; }
  const Allocator& allocator() const { return allocator_; }

  // True while a host callback runs. The engine is then in the middle of an
  // operation, so the mutating entry points refuse to run (and log) instead
  // of changing state under it.
  bool inCallback() const { return in_callback_; }
  static void logReentry(const char* entry_point);

  void write(std::span<const uint8_t> bytes) {
    stream_.feed(handler_, bytes);
    handler_.settleStyle();
  }
  Expected<void, TerminalSetError> set(TvtTerminalOption option, const void* value);
  // Resizes, stores the pixel size, ends a synchronized update and sends
  // the in-band size report when the program asked for it.
  Expected<void, TerminalError> resize(uint16_t cols, uint16_t rows, uint32_t cell_width, uint32_t cell_height);

  // The effects the stream handler calls.
  void writePty(std::span<const uint8_t> bytes);
  void bell();
  std::optional<uint32_t> colorScheme();
  DeviceAttributesForm deviceAttributes();
  std::span<const uint8_t> enquiry();
  std::optional<TvtSizeReportSize> size();
  void titleChanged();
  std::span<const uint8_t> xtversion();

 private:
  ~TerminalHandle() = default;
  friend class Allocator;

  static StreamTerminalEffects trampolines(TerminalHandle* handle);
  // Runs fn(TvtTerminal*, user data) with inCallback() true.
  template <typename Fn>
  auto callHost(Fn&& fn) {
    struct Scope {
      bool& flag;
      explicit Scope(bool& f) : flag(f) { flag = true; }
      ~Scope() { flag = false; }
    } scope(in_callback_);
    return fn(c(), user_data_);
  }
  void setCallback(TvtTerminalOption option, const void* value);
  Expected<void, TerminalSetError> setImageLimit(const void* value);
  void setImageMedium(uint8_t medium_bit, const void* value);
  void setPalette(const void* value);
  void sendInBandSizeReport(uint16_t cols, uint16_t rows, uint32_t cell_width, uint32_t cell_height);

  // Members go in reverse order: the stream with its parser buffers first,
  // then the terminal (tab stops, screens, texts), then the handle.
  struct OwnedTerminal {
    Terminal* ptr;
    ~OwnedTerminal() { Terminal::destroy(ptr); }
  };

  Allocator allocator_;
  OwnedTerminal terminal_;
  StreamTerminalHandler handler_;
  Stream stream_;
  void* user_data_ = nullptr;
  HostCallbacks callbacks_;
  std::array<uint16_t, kMaxFeatures> da_features_{};
  bool in_callback_ = false;
};

}  // namespace tvt
