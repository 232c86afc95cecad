// The contract the native test `command_contract` writes into the file
// TOLMO_COMMAND_CONTRACT names; null outside ctest, where it is unset.

import { readFileSync } from "node:fs";
import type { Contract } from "./commandContract";

export function readCommandContract(): Contract | null {
  const path = process.env.TOLMO_COMMAND_CONTRACT;
  if (!path) return null;
  return JSON.parse(readFileSync(path, "utf8")) as Contract;
}
