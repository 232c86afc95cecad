#pragma once
// The first GL display a process initializes loads the GL driver: with
// software GL, Mesa's llvmpipe and LLVM, 0.3–0.8 s on two busy cores. On the
// main thread, GTK's display does that through GLX when GTK starts, and
// WebKit's first view through EGL. Started on a thread of its own when the
// process starts, the load runs beside the data folder, the application
// context and GTK's start, and the later displays find the driver loaded (a
// second display of a process initializes in under 10 ms).
#include <thread>

namespace shell {

// Starts loading the driver on a new thread and returns it; joining waits
// for the load to end. The display it initializes is kept for the process's
// life, so that the driver stays loaded. Nothing is reported on failure:
// WebKit reports its own when it cannot draw.
std::jthread warm_up_graphics_driver();

}  // namespace shell
