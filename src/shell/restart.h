#pragma once
namespace shell {

// Replaces the process with a fresh start of the same program. Returns only
// when that fails, after logging why.
void restart_process(char** argv);

}  // namespace shell
