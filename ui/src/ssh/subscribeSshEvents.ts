// The window's reactions to the SSH events that open the connect flow's dialogs
// ("ssh:connected", which also ends a host's question, is the shell's).

import * as backend from "../backend/commandClient";
import type { Unlisten } from "../shell";
import { onConnectError, onHostKeyFirstConnect, onHostKeyMismatch } from "./sshDialogState";

export async function subscribeSshDialogEvents(): Promise<Unlisten[]> {
  return [
    await backend.onSshHostKeyFirstConnect(onHostKeyFirstConnect),
    await backend.onSshHostKeyMismatch(onHostKeyMismatch),
    await backend.onSshConnectError(onConnectError),
  ];
}
