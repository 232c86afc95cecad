// The words of the connection-error dialog for each kind of failure.

import type { SshConnectErrorEvent } from "../backend/wireTypes";

export interface ConnectErrorWording {
  title: string;
  lead: string;
  advice: string | null;
}

export function connectErrorWording(event: Pick<SshConnectErrorEvent, "kind" | "host_label" | "hostname">): ConnectErrorWording {
  const host = `${event.host_label} (${event.hostname})`;
  switch (event.kind) {
    case "auth":
      return {
        title: "Authentication failed",
        lead: `${host} rejected the credentials.`,
        advice: "Edit the host to update the password or key, or try again to re-enter at the prompt.",
      };
    case "connect":
      return {
        title: "Could not reach host",
        lead: `Could not connect to ${host}.`,
        advice: "Check the hostname / port and your network, then try connecting again.",
      };
    case "channel":
      return { title: "SSH session error", lead: `The session with ${host} could not be opened.`, advice: null };
    default:
      return { title: "SSH connection failed", lead: host, advice: null };
  }
}
