// tvt_build_info: fixed facts about this build of the engine.
#include "tvt/build_info.h"

#include "tvt/types.h"

namespace tvt::capi {
namespace {

// The # operator does not expand its argument, so TVT_STRINGIFY expands it first:
// TVT_VERSION_MINOR becomes "1" rather than its own name.
#define TVT_STRINGIFY_(x) #x
#define TVT_STRINGIFY(x) TVT_STRINGIFY_(x)
#define TVT_VERSION_MAJOR 0
#define TVT_VERSION_MINOR 1
#define TVT_VERSION_PATCH 0
#define TVT_VERSION_PRE "dev"

// The version text is assembled from its parts so the two never disagree.
constexpr char kVersion[] = TVT_STRINGIFY(TVT_VERSION_MAJOR) "." TVT_STRINGIFY(
    TVT_VERSION_MINOR) "." TVT_STRINGIFY(TVT_VERSION_PATCH) "-" TVT_VERSION_PRE;
constexpr char kPre[] = TVT_VERSION_PRE;
constexpr char kBuildMetadata[] = "";

// The optimisation mode this build reports.
constexpr int32_t kOptimizeMode = 3;

// Wraps static text without copying it, so the pointer stays valid for the life of the program.
TvtString text(const char* s, size_t len) {
  return TvtString{reinterpret_cast<const uint8_t*>(s), len};
}

// T decides how many bytes are written through out, so each case must pass exactly the type the
// caller reads for that key.
template <typename T>
TvtResult put(void* out, T value) {
  *static_cast<T*>(out) = value;
  return TVT_SUCCESS;
}

}  // namespace
}  // namespace tvt::capi

extern "C" TVT_API TvtResult tvt_build_info(TvtBuildInfo key, void* out) {
  using namespace tvt::capi;
  if (!out) return TVT_INVALID_VALUE;
  switch (key) {
    case TVT_BUILD_INFO_SIMD: return put(out, true);
    case TVT_BUILD_INFO_KITTY_GRAPHICS: return put(out, true);
    case TVT_BUILD_INFO_TMUX_CONTROL_MODE: return put(out, false);
    case TVT_BUILD_INFO_OPTIMIZE: return put(out, kOptimizeMode);
    // Subtracting one leaves out the terminating NUL: "0.1.0-dev" is reported with length 9.
    case TVT_BUILD_INFO_VERSION_STRING: return put(out, text(kVersion, sizeof(kVersion) - 1));
    // The braces widen the int macro to the 64 bits that are stored.
    case TVT_BUILD_INFO_VERSION_MAJOR: return put(out, uint64_t{TVT_VERSION_MAJOR});
    case TVT_BUILD_INFO_VERSION_MINOR: return put(out, uint64_t{TVT_VERSION_MINOR});
    case TVT_BUILD_INFO_VERSION_PATCH: return put(out, uint64_t{TVT_VERSION_PATCH});
    case TVT_BUILD_INFO_VERSION_PRE: return put(out, text(kPre, sizeof(kPre) - 1));
    case TVT_BUILD_INFO_VERSION_BUILD: return put(out, text(kBuildMetadata, 0));
    case TVT_BUILD_INFO_INVALID: break;
  }
  // Reached by the INVALID key and by numbers outside the enum, with out left unwritten.
  return TVT_INVALID_VALUE;
}
