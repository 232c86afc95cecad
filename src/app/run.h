#pragma once
// The whole life of the process: shared state, the shell with its plugins,
// the backend's dispatcher, the window logic, then the event loop.

namespace app {

// The exit status once the event loop has ended.
int run(char** argv);

}  // namespace app
