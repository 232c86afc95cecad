/*
 * Copies each span into a buffer the message owns, so the caller may reuse its bytes after the
 * call.
 */
#include "tab/channel_writer.h"

#include <system_error>

namespace tab {

lib::Result<void> ChannelWriter::write(std::span<const std::uint8_t> bytes) {
  if (!input_.send(shell_input::Data{Bytes(bytes.begin(), bytes.end())})) {
    return lib::AppError::Io{std::make_error_code(std::errc::broken_pipe), "write to ssh shell"};
  }
  return {};
}

}  // namespace tab
