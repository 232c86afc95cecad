// The host list's first read. A window that opens on Home asks for its groups
// and first hosts while the page is still starting, so the rows are on their
// way while the views are built; the list's first load takes that read
// instead of asking again.

import { listGroups, readHostPage } from "./addressBookStore";
import type { GroupRecord, HostRecord } from "./addressBookRecords";

/** The first load shows its first cards before the rest of the hosts arrive. */
export const FIRST_PAGE_ROWS = 100;

export interface FirstHostRead {
  groups: Promise<GroupRecord[]>;
  firstHosts: Promise<HostRecord[]>;
}

let early: FirstHostRead | null = null;

function read(): FirstHostRead {
  return { groups: listGroups(), firstHosts: readHostPage(undefined, FIRST_PAGE_ROWS) };
}

/** Asks for the first read now; a read asked for earlier and not yet taken is replaced. */
export function startFirstHostRead(): void {
  const started = read();
  // A failure is the taker's to report; until then it is held, not thrown as unhandled.
  started.groups.catch(() => undefined);
  started.firstHosts.catch(() => undefined);
  early = started;
}

/** The read started at start-up, once; a fresh one when none is waiting. */
export function takeFirstHostRead(): FirstHostRead {
  const taken = early ?? read();
  early = null;
  return taken;
}
