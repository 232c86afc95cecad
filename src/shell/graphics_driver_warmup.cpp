#include "shell/graphics_driver_warmup.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <system_error>

#include "lib/startup_timeline.h"

namespace shell {
namespace {

void load_driver() {
  // A display without a window system: GTK opens the X display on the main
  // thread meanwhile, and an X connection is not to be shared across threads.
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return;
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return;
  EGLint major = 0, minor = 0;
  if (eglInitialize(display, &major, &minor) == EGL_TRUE) lib::startup_mark("graphics driver loaded");
}

}  // namespace

std::jthread warm_up_graphics_driver() {
  lib::startup_mark("graphics driver loading");
  try {
    return std::jthread(load_driver);
  } catch (const std::system_error&) {
    return {};  // no thread to spare: WebKit loads the driver itself, as it would anyway
  }
}

}  // namespace shell
