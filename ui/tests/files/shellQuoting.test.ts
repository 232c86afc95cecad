// The quoted paths the file browsers type into a terminal, read by the real
// shells a user may run there: each must give back exactly the name and run
// nothing, whatever a hostile server named the folder.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { shellQuote } from "../../src/files/terminalPaths";

const SHELLS = ["bash", "dash", "zsh", "fish"].filter(
  (shell) => spawnSync("sh", ["-c", `command -v ${shell}`]).status === 0,
);

const HOSTILE_NAMES = [
  "x\\';touch PWNED;#",
  "it's here",
  "'",
  "\\",
  "\\\\'\\",
  "a'\\''b",
  "''",
  "$(touch PWNED)",
  "`touch PWNED`",
  "${HOME}",
  "!!",
  "*",
  "{a,b}",
  "%self",
  "~root",
  "a;touch PWNED",
  "a\" ; touch PWNED ; \"",
  "tëst ✓",
];

const work = mkdtempSync(join(tmpdir(), "tolmo-quoting-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

/** Runs one line in a shell inside the work folder; its output and whether it made PWNED. */
function runLine(shell: string, line: string): { out: string; pwned: boolean } {
  rmSync(join(work, "PWNED"), { force: true });
  const done = spawnSync(shell, ["-c", line], { cwd: work, encoding: "utf8", env: { ...process.env, HOME: work } });
  expect(done.stderr).toBe("");
  return { out: done.stdout, pwned: existsSync(join(work, "PWNED")) };
}

describe.each(SHELLS)("a quoted path read by %s", (shell) => {
  it.each(HOSTILE_NAMES)("inserting %j gives back exactly the name", (name) => {
    const { out, pwned } = runLine(shell, `printf '[%s]\\n' ${shellQuote(name)} ${shellQuote(`/tmp/${name}/x`)}`);
    expect(pwned).toBe(false);
    expect(out).toBe(`[${name}]\n[/tmp/${name}/x]\n`);
  });

  it.each(HOSTILE_NAMES)("cd into %j lands in that folder", (name) => {
    const folder = join(work, "dirs", name);
    mkdirSync(folder, { recursive: true });
    const { out, pwned } = runLine(shell, `cd ${shellQuote(folder)} && pwd`);
    expect(pwned).toBe(false);
    expect(out).toBe(`${folder}\n`);
  });
});

it("all four shells are there to read the paths", () => {
  expect(SHELLS).toEqual(["bash", "dash", "zsh", "fish"]);
});
