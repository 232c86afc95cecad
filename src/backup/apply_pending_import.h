#pragma once

#include <functional>
#include <string_view>

#include "lib/result.h"

namespace backup {

// Called after each step of an application, named "plan", "move {file}"
// (one per data file), "sync", "key", "clear", "marker" and
// "staging"; tests stop
// the process there to check that the next start finishes the job.
using ApplyProbe = std::function<void(std::string_view step)>;

// The first step of start-up: when import_pending marks a complete staged
// import, replaces the data files by the staged ones and restores the boot
// key, before anything opens them. Safe to stop at any point: the files the
// backup holds are first recorded in a plan beside them, each is renamed
// over its live file (a planned file already gone from staging was moved
// by an earlier run), data files the backup does not hold are removed, and
// the staged copies go, then the marker, then the staging folder with the
// plan, so a later start either
// finishes the same application or finds nothing to do. Afterwards the
// data directory holds exactly the backup's data files, each owner-only
// (0600). A staged file that
// can be moved neither by renaming nor by copying keeps the staging folder
// and the marker for the next start. Fails only when the data directory
// cannot be resolved or the plan cannot be written.
lib::Result<void> apply_pending_import(const ApplyProbe& probe = {});

}  // namespace backup
