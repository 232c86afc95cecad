/*
 * Owns a terminal together with the stream that feeds it, and carries requests between them and
 * the host. Bytes written to the handle run through the stream into the handler, whose effects
 * come back through the trampolines to the methods here. Each of those looks for a host callback
 * and runs it through callHost, which marks the handle as busy meanwhile; with no callback it does
 * nothing or gives a default or empty answer. Resizing takes its own path: it changes the terminal
 * first and may then send a report through the same write callback.
 */
#include "terminal/terminal_handle.h"

#include <algorithm>

#include "fmt/buffer_writer.h"
#include "sys/log.h"
#include "terminal/size_report.h"

namespace tvt {

namespace {

std::span<const uint8_t> hostBytes(TvtString s) {
  if (s.len == 0 || !s.ptr) return {};
  return {s.ptr, static_cast<size_t>(s.len)};
}

// The product is formed in 64 bits, where 16 by 32 bits cannot overflow, then capped: 1000 cells
// of 5000000 pixels give 4294967295 instead of a wrapped value.
uint32_t saturatedProduct(uint16_t count, uint32_t each) {
  const uint64_t product = uint64_t{count} * each;
  return product > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(product);
}

}  // namespace

// The order of the members matters: stream_ points into this handle's own allocator_, which must
// exist first. The trampolines only store the handle's address, so passing this before
// construction ends is fine, but the handle must stay at that address for life.
TerminalHandle::TerminalHandle(const Allocator& allocator, Terminal* terminal)
    : allocator_(allocator),
      terminal_{terminal},
      handler_(terminal, trampolines(this)),
      stream_(&allocator_.record()) {}

TerminalHandle* TerminalHandle::create(const Allocator& allocator, const TvtTerminalOptions& options) {
  TerminalOptions terminal_options;
  terminal_options.cols = options.cols;
  terminal_options.rows = options.rows;
  terminal_options.max_scrollback = options.max_scrollback;
  Terminal* terminal = Terminal::create(allocator, terminal_options);
  if (!terminal) return nullptr;
  TerminalHandle* handle = allocator.create<TerminalHandle>(allocator, terminal);
  // The handle takes ownership of the terminal only once it is constructed, so on this failure the
  // terminal must be freed here.
  if (!handle) Terminal::destroy(terminal);
  return handle;
}

void TerminalHandle::destroy(TerminalHandle* handle) {
  if (!handle) return;
  // The allocator is copied out because the handle's own copy ends with the handle while it is
  // still needed to release the memory.
  const Allocator allocator = handle->allocator_;
  allocator.destroy(handle);
}

// The lambdas capture nothing, so they convert to plain function pointers; the handle reaches them
// through context.
StreamTerminalEffects TerminalHandle::trampolines(TerminalHandle* handle) {
  StreamTerminalEffects e;
  e.context = handle;
  e.writePty = [](void* h, std::span<const uint8_t> bytes) { static_cast<TerminalHandle*>(h)->writePty(bytes); };
  e.bell = [](void* h) { static_cast<TerminalHandle*>(h)->bell(); };
  e.colorScheme = [](void* h) { return static_cast<TerminalHandle*>(h)->colorScheme(); };
  e.deviceAttributes = [](void* h) { return static_cast<TerminalHandle*>(h)->deviceAttributes(); };
  e.enquiry = [](void* h) { return static_cast<TerminalHandle*>(h)->enquiry(); };
  e.size = [](void* h) { return static_cast<TerminalHandle*>(h)->size(); };
  e.titleChanged = [](void* h) { static_cast<TerminalHandle*>(h)->titleChanged(); };
  e.xtversion = [](void* h) { return static_cast<TerminalHandle*>(h)->xtversion(); };
  return e;
}

void TerminalHandle::logReentry(const char* entry_point) {
  log::err("terminal", entry_point, " called from a host callback; refused");
}

void TerminalHandle::writePty(std::span<const uint8_t> bytes) {
  if (!callbacks_.write_pty) return;
  callHost([&](TvtTerminal* t, void* u) { callbacks_.write_pty(t, u, bytes.data(), bytes.size()); });
}

void TerminalHandle::bell() {
  if (callbacks_.bell) callHost(callbacks_.bell);
}

std::optional<uint32_t> TerminalHandle::colorScheme() {
  uint32_t scheme = 0;
  if (!callbacks_.color_scheme) return std::nullopt;
  // When the host returns false, whatever it wrote to scheme is discarded.
  if (!callHost([&](TvtTerminal* t, void* u) { return callbacks_.color_scheme(t, u, &scheme); })) return std::nullopt;
  return scheme;
}

DeviceAttributesForm TerminalHandle::deviceAttributes() {
  static constexpr uint16_t kBuiltinFeatures[] = {22};
  DeviceAttributesForm form;
  form.features = kBuiltinFeatures;
  TvtDeviceAttributes host{};
  if (!callbacks_.device_attributes) return form;
  // A missing callback and a refusal both return the form with the built-in features and its other
  // fields at their defaults.
  if (!callHost([&](TvtTerminal* t, void* u) { return callbacks_.device_attributes(t, u, &host); })) return form;
  // The host's count is capped before copying: 100 reported features become 64. They go into a
  // member because form keeps only a span, and host dies on return; the next successful call
  // overwrites them.
  const size_t count = std::min<uint64_t>(host.primary.num_features, kMaxFeatures);
  std::copy_n(host.primary.features, count, da_features_.begin());
  form.features = std::span<const uint16_t>(da_features_.data(), count);
  form.conformance_level = host.primary.conformance_level;
  form.device_type = host.secondary.device_type;
  form.firmware_version = host.secondary.firmware_version;
  form.rom_cartridge = host.secondary.rom_cartridge;
  form.unit_id = host.tertiary.unit_id;
  return form;
}

std::span<const uint8_t> TerminalHandle::enquiry() {
  // The result views the host's bytes without copying them, so they must stay valid until the
  // caller has used them.
  return callbacks_.enquiry ? hostBytes(callHost(callbacks_.enquiry)) : std::span<const uint8_t>{};
}

std::optional<TvtSizeReportSize> TerminalHandle::size() {
  TvtSizeReportSize size{};
  if (!callbacks_.size) return std::nullopt;
  if (!callHost([&](TvtTerminal* t, void* u) { return callbacks_.size(t, u, &size); })) return std::nullopt;
  return size;
}

void TerminalHandle::titleChanged() {
  if (callbacks_.title_changed) callHost(callbacks_.title_changed);
}

std::span<const uint8_t> TerminalHandle::xtversion() {
  return callbacks_.xtversion ? hostBytes(callHost(callbacks_.xtversion)) : std::span<const uint8_t>{};
}

Expected<void, TerminalError> TerminalHandle::resize(uint16_t cols, uint16_t rows, uint32_t cell_width,
                                                     uint32_t cell_height) {
  // A failed resize returns before the pixel size and the modes are touched.
  if (auto resized = terminal_.ptr->resize(allocator_, cols, rows); !resized) return resized;
  terminal_.ptr->width_px = saturatedProduct(cols, cell_width);
  terminal_.ptr->height_px = saturatedProduct(rows, cell_height);
  terminal_.ptr->modes.set(mode::kSynchronizedOutput, false);
  if (terminal_.ptr->modes.get(mode::kInBandSizeReports) && callbacks_.write_pty) {
    sendInBandSizeReport(cols, rows, cell_width, cell_height);
  }
  return {};
}

void TerminalHandle::sendInBandSizeReport(uint16_t cols, uint16_t rows, uint32_t cell_width, uint32_t cell_height) {
  uint8_t buf[1024];
  fmt::BufferWriter writer(buf, sizeof(buf));
  const TvtSizeReportSize size{rows, cols, cell_width, cell_height};
  // If encoding fails, nothing is sent, so the host does not get a partial report.
  if (!SizeReport::encode(SizeReport::Style::InBand, size, writer)) return;
  writePty(std::span<const uint8_t>(buf, writer.required()));
}

}  // namespace tvt
