// The status text of one entry of a transfer strip.

import { formatSize } from "./fileFormat";
import type { TransferEntry } from "./transfers";

export function transferStatus(entry: TransferEntry, remoteStrip: boolean): string {
  if (entry.error !== null) return "failed";
  if (entry.done) return "done";
  if (entry.total) return `${Math.floor((entry.transferred / entry.total) * 100)}% `;
  if (entry.transferred === 0) return "preparing…";
  if (entry.dir === "del" && remoteStrip) return `${entry.transferred} items`;
  return formatSize(entry.transferred);
}
