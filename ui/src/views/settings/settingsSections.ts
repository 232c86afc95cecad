// The settings page's sections in navigation order. Backup joins this
// list when its view exists.

export type SettingsSectionId = "appearance" | "terminal" | "shortcuts" | "filebrowser" | "notifications" | "sync" | "updates";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
  /** Stroke path of the section's 24×24 icon. */
  icon: string;
}

export const SETTINGS_SECTIONS: SettingsSection[] = [
  { id: "appearance", label: "Appearance", icon: "M12 3a9 9 0 1 0 0 18 2 2 0 0 0 1.4-3.4 2 2 0 0 1 1.4-3.4H17a4 4 0 0 0 4-4c0-4-4-7.2-9-7.2z" },
  { id: "terminal", label: "Terminal", icon: "M4 17l6-5-6-5M12 19h8" },
  { id: "shortcuts", label: "Shortcuts", icon: "M3 7h18v10H3zM7 11h.01M11 11h.01M15 11h.01M8 14h8" },
  { id: "filebrowser", label: "File Browser", icon: "M3 6h6l2 2h10v10H3z" },
  { id: "notifications", label: "Notifications", icon: "M6 16V11a6 6 0 1 1 12 0v5l2 2H4zM10 20h4" },
  { id: "sync", label: "Sync", icon: "M17.5 19H9a7 7 0 1 1 6.71-9h1.79a4.5 4.5 0 1 1 0 9z" },
  { id: "updates", label: "Updates", icon: "M12 3v12M7 10l5 5 5-5M4 19h16" },
];
