// A complete configuration as get_config answers it, for page tests.

import type { Config } from "../../src/backend/wireTypes";

export const TEST_CONFIG: Config = {
  font_family: "Menlo", font_size: 13, line_height: 1.2, shell: null, login_shell: true, scrollback_lines: 10000,
  theme: { background: "#282a36", foreground: "#f8f8f2", cursor: "#f8f8f2", palette: Array(16).fill("#bd93f9") },
  ui: {
    toast_notifications: true, notification_sounds: true, notification_sounds_background_only: false,
    confirm_close_running: true, show_hidden_files: false, show_size: true, show_changed_date: false,
    show_created_date: false, auto_open_update_dialog: true, startup_view: "terminal",
  },
  keybindings: {},
};
