// The host list's first read. A window that opens on Home asks for its groups
// and first hosts while the page is still starting, so the rows are on their
// way while the views are built; the list's first load takes that read
// instead of asking again, and when it has come already the list is built
// with its rows.

import { listGroups, readHostPage } from "./addressBookStore";
import type { GroupRecord, HostRecord } from "./addressBookRecords";

/** The first load shows its first cards before the rest of the hosts arrive. */
export const FIRST_PAGE_ROWS = 100;

export interface FirstHostRead {
  groups: Promise<GroupRecord[]>;
  firstHosts: Promise<HostRecord[]>;
  /** Both lists once both have come; null before that and when either failed. */
  arrived: { groups: GroupRecord[]; firstHosts: HostRecord[] } | null;
  /** Settles, never failing, once both lists have come or either has failed. */
  settled: Promise<void>;
}

let early: FirstHostRead | null = null;

function read(): FirstHostRead {
  const groups = listGroups();
  const firstHosts = readHostPage(undefined, FIRST_PAGE_ROWS);
  const started: FirstHostRead = { groups, firstHosts, arrived: null, settled: Promise.resolve() };
  started.settled = Promise.all([groups, firstHosts]).then(
    ([groupRows, hostRows]) => {
      started.arrived = { groups: groupRows, firstHosts: hostRows };
    },
    () => undefined,
  );
  return started;
}

/** Asks for the first read now and hands it back; a read asked for earlier and not yet taken is replaced. */
export function startFirstHostRead(): FirstHostRead {
  const started = read();
  // A failure is the taker's to report; until then it is held, not thrown as unhandled.
  started.groups.catch(() => undefined);
  started.firstHosts.catch(() => undefined);
  early = started;
  return started;
}

/** The read started at start-up, once; a fresh one when none is waiting. */
export function takeFirstHostRead(): FirstHostRead {
  const taken = early ?? read();
  early = null;
  return taken;
}
