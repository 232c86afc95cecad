/*
 * Builds a local tab request from the shared configuration and a fixed grid, then hands it to the
 * tab layer, logging a failure instead of returning it.
 */
#include "window_pool/prespawn.h"

#include "lib/diagnostic_log.h"
#include "tab/local_spawn.h"
#include "window_pool/window_operations.h"

namespace window_pool {

void prespawn(const std::shared_ptr<tab::TabRegistry>& registry, const tab::TabServices& services,
              const std::shared_ptr<config::SharedConfig>& config, const std::string& label) {
  tab::LocalTabRequest request;
  double font_size = 0;
  {
    // The lock covers only the copying of settings and is released before the spawn, which
    // receives the same config object.
    std::lock_guard lock(config->mutex);
    request.shell = config->config.shell;
    font_size = config->config.font_size;
    request.scrollback_lines = config->config.scrollback_lines;
  }
  const std::uint32_t cell = prespawn_cell_size(font_size);
  request.window_label = label;
  request.cols = 100;
  request.rows = 30;
  request.cell_width_px = cell;
  request.cell_height_px = cell;
  auto spawned = tab::spawn_local_tab(registry, services, request, config);
  if (!spawned) lib::log_line("prespawn: failed to spawn tab for " + label + ": " + to_string(spawned.error()));
}

}  // namespace window_pool
