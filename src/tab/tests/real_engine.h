#pragma once

// Tab engines on the real terminal, for tests that drive a tab's pieces
// with program output instead of a whole tab.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "config/theme.h"
#include "tab/binding_tab_engine.h"
#include "tab/engine_colors.h"

namespace tab::testing {

inline constexpr std::uint64_t TEST_SCROLLBACK_BYTES = 1 << 20;

inline std::unique_ptr<TabEngine> real_engine(std::uint16_t cols, std::uint16_t rows) {
  auto engine = binding_tab_engine_factory()(cols, rows, TEST_SCROLLBACK_BYTES);
  EXPECT_TRUE(engine.ok()) << "tab engine " << cols << "x" << rows;
  return engine.ok() ? std::move(engine).value() : nullptr;
}

// As a tab starts its engine: the theme becomes the terminal's default colours.
inline std::unique_ptr<TabEngine> themed_engine(std::uint16_t cols, std::uint16_t rows, const config::Theme& theme) {
  auto engine = real_engine(cols, rows);
  if (!engine) return nullptr;
  const Palette base = engine->render_state_colors().value().palette;
  EXPECT_TRUE(engine->set_default_colors(default_colors_from_theme(theme, base)).ok());
  return engine;
}

inline void write_vt(TabEngine& engine, std::string_view text) {
  engine.vt_write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace tab::testing
