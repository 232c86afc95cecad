import { beforeEach, describe, expect, it } from "vitest";
import { systemClipboard } from "../../src/input/clipboard";
import { setShell } from "../../src/shell";
import { recordClipboardWrites } from "../support/browserClipboard";
import { FakeShell } from "../support/fakeShell";

let fake: FakeShell;
let written: string[];

beforeEach(() => {
  fake = new FakeShell();
  setShell(fake.asShell());
  written = recordClipboardWrites();
});

describe("the system clipboard", () => {
  it.each([
    ["a text known at once", "now", "now"],
    ["a text still on its way", Promise.resolve("later"), "later"],
  ])("writes %s with the web view's Clipboard API, not the shell's plugin", async (_what, text, expected) => {
    await systemClipboard.writeText(text);
    expect(written).toEqual([expected]);
    expect(fake.calls).toEqual([]);
  });

  it("reads text and images through the shell's plugin", async () => {
    fake.reply("plugin:clipboard-manager|read_text", "held");
    expect(await systemClipboard.readText()).toBe("held");
    await systemClipboard.readImage();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["plugin:clipboard-manager|read_text", "plugin:clipboard-manager|read_image"]);
  });
});
