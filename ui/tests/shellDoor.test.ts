// Only the typed wrappers (src/backend/) and the data layer (src/data/) talk
// to the native shell; every other module goes through them.

import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { namesModule, shellImporters, specifiersOf } from "./support/shellImports";

const SRC = join(__dirname, "../src");

const mayImportShell = (file: string) => file === "shell.ts" || file.startsWith("backend/") || file.startsWith("data/");

describe("the door to the shell", () => {
  const importers = shellImporters(SRC);

  it("is used only by backend/ and data/", () => {
    const offenders = importers.filter((file) => !mayImportShell(file));
    expect(offenders).toEqual([]);
  });

  it("is found through the wrappers themselves", () => {
    expect(importers).toEqual(expect.arrayContaining(["backend/commandClient.ts", "data/db.ts"]));
  });
});

describe("finding imports of the shell", () => {
  const file = join(SRC, "views/settings/Section.vue");
  const shell = join(SRC, "shell");
  it.each<[string, string, boolean]>([
    ["a value import", 'import { shell } from "../../shell";', true],
    ["a type-only import", 'import type { Unlisten } from "../../shell";', true],
    ["a named type import over lines", 'import {\n  type Unlisten,\n} from "../../shell.ts";', true],
    ["a re-export", 'export { shell } from "../../shell";', true],
    ["a side-effect import", 'import "../../shell";', true],
    ["a dynamic import", 'const m = await import("../../shell");', true],
    ["a module of a similar name", 'import { quote } from "../../files/shellQuoting";', false],
    ["a shell folder elsewhere", 'import { x } from "../shell";', false],
    ["a package", 'import { shell } from "shell";', false],
  ])("%s", (_what, source, found) => {
    expect(specifiersOf(source).some((s) => namesModule(file, s, shell))).toBe(found);
  });
});
