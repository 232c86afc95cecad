// Link detection and opening as the input controller sees it. A `file:` link
// opens only when clicked in a local pane: a remote host cannot name a file
// on this machine.

import type { LinkService } from "../input/inputSurface";
import { isSshPane } from "../stores/tabs/paneQueries";
import * as links from "./links";

export const terminalLinkService: LinkService = {
  linkAt: links.linkAt,
  openLink: (url, source, paneId) => void links.openLink(url, source, !isSshPane(paneId)),
  updateLinkHover: links.updateLinkHover,
  clearLinkHover: links.clearLinkHover,
  linkCursor: links.linkCursor,
  rememberContextLink: links.rememberContextLink,
  copyContextLink: () => void links.copyContextLink(),
};
