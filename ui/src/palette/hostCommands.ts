// The palette's SSH levels: the saved hosts, then the ways to open one.

import type { HostRecord } from "../data/addressBookRecords";
import { listHosts } from "../data/addressBookStore";
import { HOME_TAB_ID } from "../layout/ids";
import { connectHost, defaultConnectMode, type ConnectMode } from "../ssh/connectHost";
import { activateTab } from "../stores/tabs/tabList";
import type { PaletteCommand } from "./paletteCommand";

const MODES: { mode: ConnectMode; title: string; subtitle: string }[] = [
  { mode: "both", title: "Shell + Files", subtitle: "Terminal with an SFTP file browser" },
  { mode: "shell", title: "Shell only", subtitle: "Terminal, no file browser" },
  { mode: "sftp", title: "Files only", subtitle: "SFTP browser, no shell" },
];

function modeCommands(host: HostRecord): PaletteCommand[] {
  const preferred = defaultConnectMode(host);
  return MODES.map(({ mode, title, subtitle }) => ({
    id: `ssh.host.${host.id}.${mode}`,
    title: mode === preferred ? `${title}  (default)` : title,
    subtitle,
    // Started, not awaited: the palette closes while the connection is made.
    perform: () => void connectHost(host, mode).catch((err) => console.error("connect failed:", err)),
  }));
}

export async function hostCommands(): Promise<PaletteCommand[]> {
  const hosts = await listHosts();
  if (hosts.length === 0) {
    return [{ id: "ssh.none", title: "No saved hosts", subtitle: "Add one from the Home tab", perform: () => activateTab(HOME_TAB_ID) }];
  }
  return hosts.map((host) => ({
    id: `ssh.host.${host.id}`,
    title: host.label,
    subtitle: `${host.username}@${host.hostname}:${host.port}`,
    keywords: `${host.hostname} ${host.username} ssh connect`,
    children: () => modeCommands(host),
    childPlaceholder: `Connect to ${host.label}…`,
  }));
}
