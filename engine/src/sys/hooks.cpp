#include "sys/hooks.h"

namespace tvt::sys {
namespace {
void* g_userdata = nullptr;
TvtDecodePngFn g_decode_png = nullptr;
TvtLogFn g_log = nullptr;
}  // namespace

void* userdata() { return g_userdata; }
TvtDecodePngFn decodePng() { return g_decode_png; }
TvtLogFn logFn() { return g_log; }

}  // namespace tvt::sys

extern "C" TVT_API TvtResult tvt_sys_set(TvtSysOption option, const void* value) {
  using namespace tvt::sys;
  switch (option) {
    case TVT_SYS_OPT_USERDATA:
      g_userdata = const_cast<void*>(value);
      return TVT_SUCCESS;
    case TVT_SYS_OPT_DECODE_PNG:
      g_decode_png = reinterpret_cast<TvtDecodePngFn>(const_cast<void*>(value));
      return TVT_SUCCESS;
    case TVT_SYS_OPT_LOG:
      g_log = reinterpret_cast<TvtLogFn>(const_cast<void*>(value));
      return TVT_SUCCESS;
  }
  // An unknown key must not land in a slot: the next use would call garbage.
  return TVT_INVALID_VALUE;
}
