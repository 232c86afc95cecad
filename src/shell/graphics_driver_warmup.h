#pragma once
// The first EGL display a process initializes loads the GL driver: with
// software GL, Mesa's llvmpipe and LLVM, 0.3–0.8 s on two busy cores, most
// of it the loader mapping and relocating the libraries. WebKit's UI process
// does that on the main thread while it builds the first view. Started on a
// thread of its own when the process starts, the load runs beside the data
// folder, the application context and GTK's start, and WebKit's own display
// then finds the driver loaded (its initialization took under 10 ms so).
#include <thread>

namespace shell {

// Starts loading the driver on a new thread and returns it; joining waits
// for the load to end. The display it initializes is kept for the process's
// life, so that the driver stays loaded. Nothing is reported on failure:
// WebKit reports its own when it cannot draw.
std::jthread warm_up_graphics_driver();

}  // namespace shell
