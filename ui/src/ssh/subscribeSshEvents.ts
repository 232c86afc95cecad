// The window's reactions to the SSH events that open the connect flow's dialogs
// ("ssh:connected", which also ends a host's question, is the shell's). A refused
// key and a failed connect are also counted, so files panels waiting on that
// connection stop waiting; a shell the server refused on a live connection is
// not counted, as the connection and its panels go on.

import * as backend from "../backend/commandClient";
import type { Unlisten } from "../backend/listenOwnWindow";
import { noteHostConnectFailedForGood } from "./failedConnects";
import { noteHostConnectFailed } from "./hostConnectFailures";
import { isRefusedChannel, onConnectError, onHostKeyFirstConnect, onHostKeyMismatch } from "./sshDialogState";

export async function subscribeSshDialogEvents(): Promise<Unlisten[]> {
  return [
    await backend.onSshHostKeyFirstConnect(onHostKeyFirstConnect),
    await backend.onSshHostKeyMismatch((event) => {
      noteHostConnectFailed(event.host_id);
      onHostKeyMismatch(event);
    }),
    await backend.onSshConnectError((event) => {
      if (!isRefusedChannel(event)) {
        noteHostConnectFailed(event.host_id);
        noteHostConnectFailedForGood(event.host_id);
      }
      onConnectError(event);
    }),
  ];
}
