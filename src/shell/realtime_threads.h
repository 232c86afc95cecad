#pragma once

#include "lib/result.h"

namespace shell {

// Takes CAP_SYS_NICE out of the calling thread's effective capabilities, so
// that no thread it creates afterwards can put itself on a real-time policy.
// Run as root, WebKit raises its IPC threads to SCHED_RR; one that spins on a
// lock whose holder shares its CPU keeps that holder off it for up to the
// kernel's real-time share (0.95 s of every second) when the other CPUs are
// busy. The capability stays permitted, and a program this process starts
// gets it back with the rest of root's capabilities when it is executed, so
// the shells a root user runs keep it. Nothing to do, and no error, where the
// capability is not in effect.
lib::Result<void> keep_threads_off_realtime();

}  // namespace shell
