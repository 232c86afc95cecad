#pragma once
// WebKit asks the session bus for the accessibility bus's address on the main
// thread, synchronously, while it builds the first view, and the session bus
// first starts that bus when no one has asked before. Asked here at the start,
// the bus comes up while the process loads GTK and WebKit, and WebKit's own
// question is answered at once.

namespace shell {

// Sends the question and returns; the answer is dropped. Main thread, before the event loop runs.
void ask_accessibility_bus_early();

}  // namespace shell
