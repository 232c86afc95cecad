// Opening a saved host. The connect flow itself is not in this build yet;
// the host list already offers its modes.

import type { HostRecord } from "../data/addressBookRecords";

export type ConnectMode = "both" | "shell" | "sftp";

export function defaultConnectMode(host: Pick<HostRecord, "disable_ssh" | "disable_sftp">): ConnectMode {
  if (host.disable_ssh) return "sftp";
  if (host.disable_sftp) return "shell";
  return "both";
}

export async function connectHost(_host: HostRecord, _mode?: ConnectMode): Promise<void> {
  throw new Error("not available");
}
