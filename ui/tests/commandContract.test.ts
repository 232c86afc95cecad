import { describe, expect, it } from "vitest";
import { shell } from "../src/shell";
import { shapeDifferences, takeViolations } from "./support/commandContract";
import { FakeShell } from "./support/fakeShell";

describe("the fake shell held to the backend's writers", () => {
  it.each([
    ["same shape", { a: 1, b: "x" }, { a: 2, b: "y", c: true }, []],
    ["null on either side", { a: null, b: 3 }, { a: "x", b: null }, []],
    ["a key the backend never writes", { a: 1, typo: 2 }, { a: 1 }, [".typo is not written by the backend (it writes a)"]],
    ["another JSON type", { a: "1" }, { a: 1 }, [".a is string, the backend writes number"]],
    ["inside arrays", [{ a: 1 }, { a: "x" }], [{ a: 0 }], ["[1].a is string, the backend writes number"]],
    ["a map the backend wrote empty", { keys: { "tab.new": "Ctrl+T" } }, { keys: {} }, []],
    ["an array where the backend writes an object", [], {}, ["the value is array, the backend writes object"]],
  ])("%s", (_name, fake, real, expected) => {
    expect(shapeDifferences(fake, real)).toEqual(expected);
  });

  // Under ctest the contract is the one the backend wrote in this build.
  it.runIf(Boolean(process.env.TOLMO_COMMAND_CONTRACT))("reports a drifted command, reply and event", async () => {
    const fake = new FakeShell().install();
    fake.reply("get_config", { font_size: "13" });
    await shell().invoke("get_config");
    await shell().invoke("get_confg").catch(() => undefined);
    fake.emit("terminal:exit", { tab_id: "3" });
    expect(takeViolations()).toEqual([
      'reply to get_config: .font_size is string, the backend writes number',
      'the backend has no command "get_confg"',
      "event terminal:exit: .tab_id is string, the backend writes number",
    ]);
  });
});
