#include "text/unicode_case.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <memory>

#include "lib/unicode_text.h"

namespace text {
namespace {

using CaseMapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One root-locale case map, shared read-only by every thread.
const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", 0, &status));
  }();
  return map.get();
}

std::string map_case(std::string_view utf8, CaseMapFn fn) {
  const std::string valid = lib::utf8_lossy(utf8);
  std::string out(valid.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = fn(root_case_map(), out.data(), static_cast<int32_t>(out.size()), valid.data(),
                              static_cast<int32_t>(valid.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    // Mapping valid UTF-8 can only fail for lack of room, handled above;
    // anything else leaves the text as it was.
    if (U_FAILURE(status)) return valid;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return valid;
}

}  // namespace

std::string to_upper_full(std::string_view utf8) { return map_case(utf8, ucasemap_utf8ToUpper); }
std::string to_lower_full(std::string_view utf8) { return map_case(utf8, ucasemap_utf8ToLower); }

}  // namespace text
