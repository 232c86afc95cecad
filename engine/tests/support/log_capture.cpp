/*
 * Routes engine log calls into a vector owned by the LogCapture object, whose address reaches the
 * callback as userdata.
 */
#include "support/log_capture.h"

#include "tvt/sys.h"

namespace tvt::testing {
namespace {

void record(void* userdata, uint32_t level, const uint8_t* scope, size_t scope_len,
            const uint8_t* message, size_t message_len) {
  auto* pieces = static_cast<std::vector<LogPiece>*>(userdata);
  pieces->push_back({level, std::string(reinterpret_cast<const char*>(scope), scope_len),
                     std::string(reinterpret_cast<const char*>(message), message_len)});
}

}  // namespace

LogCapture::LogCapture() {
  // Userdata is set before the callback, and the destructor clears them in reverse order, so
  // record is not left installed with a null vector pointer.
  tvt_sys_set(TVT_SYS_OPT_USERDATA, &pieces_);
  tvt_sys_set(TVT_SYS_OPT_LOG, reinterpret_cast<const void*>(&record));
}

LogCapture::~LogCapture() {
  tvt_sys_set(TVT_SYS_OPT_LOG, nullptr);
  tvt_sys_set(TVT_SYS_OPT_USERDATA, nullptr);
}

std::string LogCapture::joined() const {
  std::string out;
  for (const auto& p : pieces_) out += p.message;
  return out;
}

}  // namespace tvt::testing
